#pragma once

#include "mainwindow/FormElement.h"
#include "text/RoleTraits.h"

#include <vector>

// When a role's element is shown.
enum class ShownWhen {
    Always,
    ExplanationShown, // the lower pane is on the explanation
    LogShown,         // the lower pane is on the log
    FilesAttached,
    PictureAvailable, // the last picture can be opened
    PicturePreviewed, // the last picture is shown beside the prompt
    AudioFileExists,
    ByModel // the role's area shows it when the chosen model takes it
};

struct RoleElement {
    FormElement element;
    ShownWhen when;
};

// The elements each role shows, and when.
const std::vector<RoleElement>& roleLayout(AiRole role);
bool roleHasElement(AiRole role, FormElement element);
