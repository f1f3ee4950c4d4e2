// Dialog 101, the main window: clients, the selected client, the log, the statistics
// and, at the right, the address and QR code that another device opens, the shared
// folder and the folder that receives files.
#include "resources/DialogTemplates.h"
#include "resources/ResourceIds.h"

using namespace platform::ui;

namespace {

// Shared by the client list and the server log, so a change here alters both. The log's row adds
// NoSelection on top and still keeps NotifySelection and TabStop from this set.
constexpr unsigned ListBoxStyle = Border | VerticalScrollAlways | NotifySelection | NoIntegralHeight | TabStop;

constexpr ControlTemplate MainControls[] = {
    { IdUnaddressed, ControlKind::GroupBox, "Connected Clients", 4, 2, 103, 59, StyleNone },
    { IdClientList, ControlKind::ListBox, "", 9, 11, 92, 44, ListBoxStyle },
    { IdUnaddressed, ControlKind::GroupBox, "Info on Selected Client", 112, 2, 127, 78, StyleNone },
    { IdRequestLine, ControlKind::Edit, "", 117, 14, 116, 12, Border | ReadOnly | AutoHorizontalScroll | TabStop },
    { IdStatusLine, ControlKind::Static, "", 117, 26, 116, 8, NoWordWrap },
    { IdUnaddressed, ControlKind::Static, "Connected:", 117, 36, 38, 8, StyleNone },
    { IdConnectedTime, ControlKind::Static, "", 156, 36, 77, 8, StyleNone },
    // "Data Received:" while the client sends us a file: room for the longer label.
    { IdDataSentLabel, ControlKind::Static, "Data Sent:", 117, 46, 49, 8, StyleNone },
    { IdDataSent, ControlKind::Static, "", 167, 46, 66, 8, StyleNone },
    { IdProgress, ControlKind::ProgressBar, "", 117, 60, 116, 14, Border },
    { IdConfigureOptions, ControlKind::PushButton, "Configure options...", 4, 65, 103, 14, TabStop },
    { IdUnaddressed, ControlKind::GroupBox, "Server Log", 4, 81, 235, 46, StyleNone },
    { IdServerLog, ControlKind::ListBox, "", 9, 91, 224, 31, ListBoxStyle | NoSelection },
    { IdUnaddressed, ControlKind::GroupBox, "Session Statistics", 4, 129, 235, 35, StyleNone },
    { IdUnaddressed, ControlKind::Static, "Connection Counter:", 9, 140, 66, 8, StyleNone },
    { IdConnectionCounter, ControlKind::Static, "0", 78, 140, 17, 8, RightAligned },
    { IdUnaddressed, ControlKind::Static, "Currently Connected:", 9, 150, 67, 8, StyleNone },
    { IdCurrentlyConnected, ControlKind::Static, "0", 78, 150, 17, 8, RightAligned },
    { IdUnaddressed, ControlKind::Static, "Total Data Sent:", 117, 140, 53, 8, StyleNone },
    { IdTotalDataSent, ControlKind::Static, "0 bytes", 195, 140, 38, 8, StyleNone },
    { IdUnaddressed, ControlKind::Static, "Current Throughput:", 117, 150, 64, 8, StyleNone },
    { IdCurrentThroughput, ControlKind::Static, "0 bytes/s", 195, 150, 38, 8, StyleNone },
    { IdUnaddressed, ControlKind::GroupBox, "Open on Another Device", 244, 2, 121, 185, StyleNone },
    { IdShareStatus, ControlKind::Static, "", 249, 11, 111, 16, StyleNone },
    // Two lines each: an address with the private link's key is wider than the group.
    { IdShareAddress, ControlKind::SelectableText, "", 249, 27, 111, 16, WrapLines },
    { IdShareLocalName, ControlKind::SelectableText, "", 249, 43, 111, 16, WrapLines },
    { IdShareCode, ControlKind::QrCode, "", 249, 59, 111, 64, StyleNone },
    { IdCopyAddress, ControlKind::PushButton, "Copy Address", 249, 124, 55, 14, TabStop | Disabled },
    { IdNewLink, ControlKind::PushButton, "New Link", 306, 124, 54, 14, TabStop | Disabled },
    { IdPrivateLink, ControlKind::CheckBox, "Only devices with this link", 249, 139, 111, 10, AutoCheck | TabStop },
    // The folder's path beside its label, so that the receive folder's two lines fit.
    { IdUnaddressed, ControlKind::Static, "Shared folder:", 249, 150, 47, 8, StyleNone },
    { IdSharedFolder, ControlKind::Static, "", 296, 150, 64, 8, NoWordWrap | ElideMiddle },
    { IdSharedFolderState, ControlKind::Static, "", 249, 158, 111, 8, NoWordWrap },
    // While receiving is on: where files sent from other devices go, and whether they can.
    { IdReceiveFolderLine, ControlKind::Static, "", 249, 167, 111, 8, NoWordWrap | ElideMiddle },
    { IdReceiveFolderState, ControlKind::Static, "", 249, 175, 111, 8, NoWordWrap },
};

}

const DialogTemplate MainDialogTemplate = {
    IdMainDialog,
    "Lintrawen HTTPd",
    369,
    189,
    "MS Sans Serif",
    8,
    TitleBar | SystemMenu | MinimizeBox,
    MainControls,
};
