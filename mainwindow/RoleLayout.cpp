/*
 * Records which form elements each of the eight roles shows and under which condition, and answers
 * lookups in that table. The lists are composed by extension: a shared frame, then for some roles
 * a text or conversation base, then what a single role adds, so a change to a base list reaches
 * every role built on it. roleLayout builds the table on its first call and picks a list by the
 * numeric value of the role, and roleHasElement searches that list. The conditions are only stored
 * here, not evaluated, so a caller has to test them against the state of the window.
 */
#include "mainwindow/RoleLayout.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

using E = FormElement;
using W = ShownWhen;

// Takes the base by value and extends the copy, so one base can serve several lists without being
// changed by them. The additions go behind the base entries in the order given. Nothing removes
// duplicates or overrides a condition: an element that the base already has would be listed twice,
// possibly with two different conditions.
std::vector<RoleElement> with(std::vector<RoleElement> base, std::initializer_list<RoleElement> more) {
    base.insert(base.end(), more);
    return base;
}

// A role's list has to be complete: an element left out has no condition at all, which is
// different from one listed with a condition that does not hold right now. The array has room for
// exactly eight lists. With fewer in the return statement the code would still compile, and the
// last roles would get empty lists, without even the frame.
std::array<std::vector<RoleElement>, 8> buildTable() {
    // The top bar and the frame every role has.
    const std::vector<RoleElement> frame = {
        {E::PanedMain, W::Always},
        {E::ContainerMainRightLower, W::Always},
        {E::LabelAIRole, W::Always},
        {E::DropdownAIRole, W::Always},
        {E::LabelInterfaceLanguage, W::Always},
        {E::DropdownInterfaceLanguage, W::Always},
        {E::LabelAIModel, W::Always},
        {E::DropdownAIModel, W::Always},
        {E::ButtonSettings, W::Always},
        {E::PanedRight, W::Always},
    };
    // User text above, AI text below, message with its attached files and either the explanation or the history on
    // the right.
    const std::vector<RoleElement> textRole = with(frame, {
                                                              {E::ContainerMainLeftUpper, W::Always},
                                                              {E::ContainerMainLeftLower, W::Always},
                                                              {E::ContainerMainRightUpper, W::Always},
                                                              {E::PanedLeft, W::Always},
                                                              {E::LabelUserText, W::Always},
                                                              {E::ScrolledwindowUserText, W::Always},
                                                              {E::LabelAIText, W::Always},
                                                              {E::ScrolledwindowAIText, W::Always},
                                                              {E::LabelUserMessage, W::Always},
                                                              {E::ScrolledwindowUserMessage, W::Always},
                                                              {E::ButtonSelectFiles, W::Always},
                                                              {E::ScrolledwindowSelectedFiles, W::FilesAttached},
                                                              {E::LabelSelectedFilesCount, W::FilesAttached},
                                                              {E::LabelChatContext, W::Always},
                                                              {E::CheckbuttonChatContext, W::Always},
                                                              {E::ButtonSubmit, W::Always},
                                                              {E::ButtonExplanationOrHistory, W::Always},
                                                              {E::LabelAIExplanation, W::ExplanationShown},
                                                              {E::ScrolledwindowAIExplanation, W::ExplanationShown},
                                                              {E::LabelChatHistory, W::LogShown},
                                                              {E::ScrolledwindowChatHistory, W::LogShown},
                                                              {E::ButtonClearChatHistory, W::LogShown},
                                                              {E::ButtonHistory, W::LogShown},
                                                          });
    // The first role alone gets these two elements: 10 from the frame, 23 from the text base and 2
    // here make 35. The two roles after it use the text base as it is.
    const std::vector<RoleElement> translator =
        with(textRole, {{E::LabelTranslationLanguage, W::Always}, {E::DropdownTranslationLanguage, W::Always}});
    // Message with its attached files, chat context, Submit and the chat history on the right side only.
    const std::vector<RoleElement> conversation = with(frame, {
                                                                  {E::ContainerMainRightUpper, W::Always},
                                                                  {E::LabelUserMessage, W::Always},
                                                                  {E::ScrolledwindowUserMessage, W::Always},
                                                                  {E::ButtonSelectFiles, W::Always},
                                                                  {E::ScrolledwindowSelectedFiles, W::FilesAttached},
                                                                  {E::LabelSelectedFilesCount, W::FilesAttached},
                                                                  {E::LabelChatContext, W::Always},
                                                                  {E::CheckbuttonChatContext, W::Always},
                                                                  {E::ButtonSubmit, W::Always},
                                                                  {E::LabelChatHistory, W::Always},
                                                                  {E::ScrolledwindowChatHistory, W::Always},
                                                                  {E::ButtonClearChatHistory, W::Always},
                                                                  {E::ButtonHistory, W::Always},
                                                              });
    // The conversation base has nothing on the left, so the left containers and their pane are
    // added along with the texts. The log elements keep the Always they have in the base, as this
    // role has no button to switch between explanation and history.
    const std::vector<RoleElement> teacher = with(conversation, {
                                                                    {E::ContainerMainLeftUpper, W::Always},
                                                                    {E::ContainerMainLeftLower, W::Always},
                                                                    {E::PanedLeft, W::Always},
                                                                    {E::LabelBlackboard, W::Always},
                                                                    {E::ScrolledwindowBlackboard, W::Always},
                                                                    {E::LabelTeacherExplanation, W::Always},
                                                                    {E::ScrolledwindowTeacherExplanation, W::Always},
                                                                });
    // Built on the frame and not on the conversation base, because the input here is the user
    // text: there is no user message, file selection, chat context or Submit, and Process stands
    // in the list instead.
    const std::vector<RoleElement> speaker =
        with(frame, {
                        {E::ContainerMainLeftUpper, W::Always},
                        {E::PanedLeft, W::Always},
                        {E::LabelUserText, W::Always},
                        {E::ScrolledwindowUserText, W::Always},
                        {E::LabelChatHistory, W::Always},
                        {E::ScrolledwindowChatHistory, W::Always},
                        {E::ButtonClearChatHistory, W::Always},
                        {E::ButtonHistory, W::Always},
                        {E::LabelSpeakerInstruction, W::Always},
                        // Every speech model has voices and Process; the speaker area leaves out the instruction where
                        // a model takes none.
                        {E::ScrolledwindowSpeakerInstruction, W::Always},
                        {E::BoxToolbarSpeaker, W::Always},
                        {E::LabelTTSVoice, W::Always},
                        {E::DropdownTTSVoice, W::Always},
                        {E::ButtonProcessTTS, W::Always},
                        {E::ButtonSpeakerConfiguration, W::Always},
                        {E::ButtonPlayAudio, W::AudioFileExists},
                    });
    // Also starts from the frame, since the conversation base would bring the chat context along.
    // The three left-column entries share one condition, so the column comes and goes as a whole.
    // The nine ByModel entries are candidates only: the table does not say which model takes
    // which.
    const std::vector<RoleElement> imageGeneration =
        with(frame, {
                        {E::ContainerMainRightUpper, W::Always},
                        {E::LabelUserMessage, W::Always},
                        {E::ScrolledwindowUserMessage, W::Always},
                        // An attached picture makes the request an edit of it.
                        {E::ButtonSelectFiles, W::Always},
                        {E::ScrolledwindowSelectedFiles, W::FilesAttached},
                        {E::LabelSelectedFilesCount, W::FilesAttached},
                        {E::ButtonSubmit, W::Always},
                        {E::LabelChatHistory, W::Always},
                        {E::ScrolledwindowChatHistory, W::Always},
                        {E::ButtonClearChatHistory, W::Always},
                        {E::ButtonHistory, W::Always},
                        {E::BoxToolBarImageGeneration, W::Always},
                        {E::ButtonShowImage, W::PictureAvailable},
                        // The last picture, in the left column, once there is one.
                        {E::PanedLeft, W::PicturePreviewed},
                        {E::ContainerMainLeftUpper, W::PicturePreviewed},
                        {E::BoxImagePreview, W::PicturePreviewed},
                        {E::DropdownImageSize, W::ByModel},
                        {E::DropdownImageQuality, W::ByModel},
                        {E::DropdownImageStyle, W::ByModel},
                        {E::DropdownImageBackground, W::ByModel},
                        {E::DropdownImagenAspectRatio, W::ByModel},
                        {E::DropdownImagenAddWatermark, W::ByModel},
                        {E::DropdownGeminiImageSize, W::ByModel},
                        {E::EntryImagenCompressionQuality, W::ByModel},
                        {E::EntryOpenAIOutputCompression, W::ByModel},
                    });
    // In the order of AiRole.
    return {translator, textRole, textRole, teacher, conversation, conversation, speaker, imageGeneration};
}

} // namespace

// The reference points into a table that lives until the program ends, so callers may keep it. The
// role is used as an index without a range check and must be 0 to 7; a new role needs its own
// list, at the matching position, and a larger array.
const std::vector<RoleElement>& roleLayout(AiRole role) {
    // Built by the first call; the language makes that initialisation happen once even if threads
    // race for it, and the table is const afterwards.
    static const std::array<std::vector<RoleElement>, 8> table = buildTable();
    return table[static_cast<std::size_t>(role)];
}

// Tells whether the role lists the element at all, whatever its condition. For the last role
// PanedLeft gives true even while no picture is previewed; for the role with index 4 it gives
// false, as that list lacks it.
bool roleHasElement(AiRole role, FormElement element) {
    const auto& elements = roleLayout(role);
    return std::find_if(elements.begin(), elements.end(),
                        [element](const RoleElement& shown) { return shown.element == element; }) != elements.end();
}
