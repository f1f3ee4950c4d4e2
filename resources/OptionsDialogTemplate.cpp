// Dialog 103, "Configure Options": the eight settings, and folder choosers for the
// root and for the folder that receives files.
#include "resources/DialogTemplates.h"
#include "resources/ResourceIds.h"

using namespace platform::ui;

namespace {

// Shared by the four edits that hold a path or file name, so a flag changed here reaches the root,
// default file, 404 document and receive folder alike.
constexpr unsigned PathEditStyle = Border | AutoHorizontalScroll | TabStop;
// The path style plus DigitsOnly and CenterText, for the port and the timeout. A row has no field
// for a range, so none is set here.
constexpr unsigned NumberEditStyle = Border | DigitsOnly | CenterText | AutoHorizontalScroll | TabStop;

// Rows give id, kind, text, x, y, width, height and style, in dialog units. Order matters: the
// first focus goes to the first control that takes Tab, here the root folder's edit. Lookup by id
// returns the first match, so a control that code addresses needs an id of its own, while plain
// labels can share IdUnaddressed.
constexpr ControlTemplate OptionsControls[] = {
    { IdUnaddressed, ControlKind::Static, "Local root folder:", 7, 8, 54, 8, StyleNone },
    { IdLocalRoot, ControlKind::Edit, "", 62, 6, 116, 12, PathEditStyle },
    { IdBrowseLocalRoot, ControlKind::PushButton, "Browse...", 182, 5, 40, 14, TabStop },
    { IdUnaddressed, ControlKind::Static, "Listen for connections on port: ", 7, 22, 98, 8, StyleNone },
    { IdServerPort, ControlKind::Edit, "", 105, 20, 31, 12, NumberEditStyle },
    { IdUnaddressed, ControlKind::Static, "Socket timeout value:", 7, 36, 70, 8, StyleNone },
    { IdSocketTimeout, ControlKind::Edit, "", 78, 35, 20, 12, NumberEditStyle },
    { IdUnaddressed, ControlKind::Static, "seconds", 99, 36, 28, 8, StyleNone },
    { IdUnaddressed, ControlKind::Static, "Default file:", 7, 51, 36, 8, StyleNone },
    { IdDefaultFile, ControlKind::Edit, "", 45, 49, 132, 12, PathEditStyle },
    { IdUnaddressed, ControlKind::Static, "Error 404 document:", 7, 65, 65, 8, StyleNone },
    { IdError404Document, ControlKind::Edit, "", 73, 63, 104, 12, PathEditStyle },
    { IdEnableDirList, ControlKind::CheckBox, "Enable folder listings", 6, 81, 80, 10, AutoCheck | TabStop },
    { IdEnableSsi, ControlKind::CheckBox, "Enable Server-Side Includes (SSI) [coming soon]", 6, 92, 169, 10,
        AutoCheck | TabStop | Disabled },
    { IdEnableReceive, ControlKind::CheckBox, "Let devices on the network send files to this folder:", 6, 106, 190, 10,
        AutoCheck | TabStop },
    { IdReceiveFolder, ControlKind::Edit, "", 7, 119, 171, 12, PathEditStyle },
    { IdBrowseReceiveFolder, ControlKind::PushButton, "Browse...", 182, 118, 40, 14, TabStop },
    { IdOptionsOk, ControlKind::PushButton, "OK", 73, 139, 50, 14, TabStop },
    { IdOptionsCancel, ControlKind::PushButton, "Cancel", 127, 139, 50, 14, TabStop },
};

}

// The header's extern declaration gives this const object external linkage; without that include
// it would be local to this file. The size follows the rows: Browse ends at 182 + 40 = 222 of 229
// and the buttons at 139 + 14 = 153 of 160, which leaves 7 units at each edge.
const DialogTemplate OptionsDialogTemplate = {
    IdOptionsDialog,
    "Configure Options",
    229,
    160,
    "MS Sans Serif",
    8,
    TitleBar | DialogFrame,
    OptionsControls,
};
