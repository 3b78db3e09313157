/*
 * Edits the settings of one role at a time and stores each change as it happens. The context's
 * role position leads to currentRole, which decides both the rows that are visible and the id
 * under which typed values are saved. Loading a role fills the same widgets whose change handlers
 * save, so currentRole has to be set before any text is loaded. The speaker and image roles leave
 * their values to the two output file sections.
 */
#include "settings/SettingsModelConfigPage.h"

#include "layout/AccessibleNames.h"
#include "layout/AppLayoutBuilder.h"
#include "layout/DropDownItems.h"
#include "settings/SettingsWidgets.h"
#include "text/RoleTraits.h"

using namespace settings_widgets;

namespace {

// With accepts_tab on, the Tab key types a tab character instead of moving the focus out of the
// editor.
void setUpTextView(Gtk::ScrolledWindow& scrolledwindow, Gtk::TextView& textview) {
    textview.set_accepts_tab(true);
    textview.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    textview.set_left_margin(6);
    textview.set_right_margin(6);
    textview.set_top_margin(4);
    textview.set_bottom_margin(4);
    scrolledwindow.set_has_frame(true);
    scrolledwindow.set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
    scrolledwindow.set_child(textview);
}

} // namespace

// The two file sections are declared before the context member, so they are built first. They take
// the constructor's parameter because the member reference is not bound yet at that point.
SettingsModelConfigPage::SettingsModelConfigPage(SettingsContext& context)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 10), speechSection(context, SettingsOutputFileSection::Kind::Speech),
      imageSection(context, SettingsOutputFileSection::Kind::Image), context(context),
      captionSizes(Gtk::SizeGroup::create(Gtk::SizeGroup::Mode::HORIZONTAL)) {
    set_margin(15);
    captionSizes->add_widget(labelRole);
    captionSizes->add_widget(labelTemperature);
    AppLayoutBuilder::addToToolbar(boxRoleRow, "  ", {{&labelRole, &dropdownRole, 150}});
    AppLayoutBuilder::addToToolbar(boxTemperatureRow, "  ", {{&labelTemperature, &entryTemperature, 80}});

    setUpTextView(scrolledwindowRoleDescription, textviewRoleDescription);
    scrolledwindowRoleDescription.set_min_content_height(80);
    labelRoleDescription.set_xalign(0.0f);
    boxRoleDescription.append(labelRoleDescription);
    boxRoleDescription.append(scrolledwindowRoleDescription);

    setUpTextView(scrolledwindowRequirements, textviewRequirements);
    // Both the scrolled window and the box around it expand, so the requirements editor takes the
    // spare height while the role description starts from its 80 pixel minimum.
    scrolledwindowRequirements.set_vexpand(true);
    labelRequirements.set_xalign(0.0f);
    boxRequirements.set_vexpand(true);
    boxRequirements.append(labelRequirements);
    boxRequirements.append(scrolledwindowRequirements);

    labelAccessibly(dropdownRole, labelRole);
    labelAccessibly(entryTemperature, labelTemperature);
    labelAccessibly(textviewRoleDescription, labelRoleDescription);
    labelAccessibly(textviewRequirements, labelRequirements);

    AppLayoutBuilder::addToBox(
        *this, {&boxRoleRow, &boxTemperatureRow, &speechSection, &imageSection, &boxRoleDescription, &boxRequirements});
}

// Until this runs, filling the widgets stores nothing. Call it once, since a second call would
// connect each handler again and save every change twice.
void SettingsModelConfigPage::connectHandlers() {
    dropdownRole.property_selected().signal_changed().connect(
        sigc::mem_fun(*this, &SettingsModelConfigPage::whenRoleSelected));
    entryTemperature.signal_changed().connect(sigc::mem_fun(*this, &SettingsModelConfigPage::whenTemperatureChanged));
    textviewRoleDescription.get_buffer()->signal_changed().connect(
        sigc::mem_fun(*this, &SettingsModelConfigPage::whenRoleDescriptionChanged));
    textviewRequirements.get_buffer()->signal_changed().connect(
        sigc::mem_fun(*this, &SettingsModelConfigPage::whenRequirementsChanged));
    speechSection.connectHandlers();
    imageSection.connectHandlers();
}

bool SettingsModelConfigPage::isTextRole(AiRole role) {
    return roleTraits(role).modelType == ModelType::Text;
}

// A position outside the role list falls back to the first role, so -1 or a position equal to the
// list's size both give roles.front(). currentRole therefore always names a role from the list.
void SettingsModelConfigPage::setCurrentRole(int position) {
    const auto roles = allRoleTraits();
    currentRole =
        position >= 0 && position < static_cast<int>(roles.size()) ? roles[position].role : roles.front().role;
}

std::string SettingsModelConfigPage::currentRoleId() const {
    return std::string(roleTraits(currentRole).id);
}

void SettingsModelConfigPage::fillRoleList() {
    // Replacing the items can move the selection. Without the guard whenRoleSelected would take
    // that for a choice and overwrite context.rolePosition before it is read below.
    const auto guard = fillingRoleList.block();
    setDropDownItems(dropdownRole, context.texts.getLocalizedRoleNames(context.languagePosition));
    selectPosition(dropdownRole, context.rolePosition);
    // The handler is muted by the guard, so currentRole has to be set here.
    setCurrentRole(context.rolePosition);
}

// Relies on currentRole being up to date. For the speaker, only the role row and the speech
// section stay visible.
void SettingsModelConfigPage::updateRoleSections() {
    const bool textRole = isTextRole(currentRole);
    boxTemperatureRow.set_visible(textRole);
    speechSection.set_visible(currentRole == AiRole::Speaker);
    imageSection.set_visible(currentRole == AiRole::ImageGeneration);
    boxRoleDescription.set_visible(textRole);
    boxRequirements.set_visible(textRole);
}

// The role passed in should be currentRole: setting the widgets runs the change handlers, and
// those save under currentRoleId(). Both stored values are read before any widget is touched, so
// such a save cannot alter what is being loaded.
void SettingsModelConfigPage::loadTextRoleSettings(AiRole role) {
    const std::string roleId(roleTraits(role).id);
    const RoleTexts roleTexts = context.config.loadRoleTexts(roleId);
    const std::string temperature = context.config.getRoleValue(roleId, settings_keys::aiModelTemperature);
    // A role without a stored temperature shows 0.0, and once the handlers are connected that text
    // is saved like a typed one.
    entryTemperature.set_text(temperature.empty() ? "0.0" : temperature);
    textviewRoleDescription.get_buffer()->set_text(roleTexts.roleDescription);
    textviewRequirements.get_buffer()->set_text(roleTexts.requirements);
}

void SettingsModelConfigPage::selectRole(int position) {
    if (position >= 0 && position < dropDownItemCount(dropdownRole))
        selectPosition(dropdownRole, position);
}

void SettingsModelConfigPage::whenRoleSelected() {
    // Selection changes made while the dialog opens or the list is refilled are no choice of the
    // user's and must not be stored.
    if (context.opening.pending() || fillingRoleList.pending())
        return;
    const int position = selectedPosition(dropdownRole);
    if (position < 0)
        return;
    // The order matters: currentRole changes first, because the sections shown and the saves
    // triggered by loading the texts both depend on it. Loading first would write the new role's
    // texts under the previous role's id.
    context.rolePosition = position;
    setCurrentRole(position);
    context.config.setPosition(settings_keys::aiRoleIndex, position);
    updateRoleSections();
    if (currentRole == AiRole::Speaker)
        loadSpeakerFileSettings();
    else if (currentRole == AiRole::ImageGeneration)
        loadImageFileSettings();
    else
        loadTextRoleSettings(currentRole);
    context.notifySettingsChanged();
}

// Stores the text exactly as typed, without checking that it is a number, so half-typed values are
// stored too.
void SettingsModelConfigPage::whenTemperatureChanged() {
    context.config.setRoleValue(currentRoleId(), settings_keys::aiModelTemperature, entryTemperature.get_text());
}

void SettingsModelConfigPage::whenRoleDescriptionChanged() {
    context.config.saveRoleText(currentRoleId(), "role_description",
                                textviewRoleDescription.get_buffer()->get_text(true));
}

void SettingsModelConfigPage::whenRequirementsChanged() {
    context.config.saveRoleText(currentRoleId(), "requirements", textviewRequirements.get_buffer()->get_text(true));
}

// Renews the captions only; the localized role names in the drop-down come from fillRoleList.
void SettingsModelConfigPage::updateTexts(const settings_rules::LabelWidths& widths) {
    setCaption(labelRole, context.text("ai_role"), widths.role);
    setCaption(labelTemperature, context.text("ai_model_temperature"), widths.temperature);
    speechSection.updateTexts(widths.speechSection);
    imageSection.updateTexts(widths.imageSection);
    labelRoleDescription.set_text(context.text("ai_role_description"));
    labelRequirements.set_text(context.text("ai_requirements"));
}
