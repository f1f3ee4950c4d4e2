// Ids of the dialog templates, the icon and every control that code addresses.
#pragma once

constexpr int IdMainDialog = 101;
constexpr int IdMainIcon = 102;
constexpr int IdOptionsDialog = 103;

// Main window.
constexpr int IdClientList = 1001;
constexpr int IdRequestLine = 1002;
constexpr int IdStatusLine = 1003;
constexpr int IdProgress = 1004;
constexpr int IdDataSent = 1005;
constexpr int IdConnectedTime = 1006;
constexpr int IdServerLog = 1007;
constexpr int IdConnectionCounter = 1008;
constexpr int IdCurrentlyConnected = 1009;
constexpr int IdTotalDataSent = 1010;
constexpr int IdCurrentThroughput = 1011;
constexpr int IdConfigureOptions = 1012;
constexpr int IdDataSentLabel = 1045; // "Data Sent:", or "Data Received:" for a client that sends.
// Main window, "Open on Another Device".
constexpr int IdShareStatus = 1022;
constexpr int IdShareAddress = 1023;
constexpr int IdShareLocalName = 1024;
constexpr int IdShareCode = 1025;
constexpr int IdCopyAddress = 1026;
constexpr int IdSharedFolder = 1027;
constexpr int IdSharedFolderState = 1028;
constexpr int IdPrivateLink = 1040;
constexpr int IdNewLink = 1041;
constexpr int IdReceiveFolderLine = 1046;
constexpr int IdReceiveFolderState = 1047;

// Options dialog.
constexpr int IdEnableDirList = 1013;
constexpr int IdEnableSsi = 1014;
constexpr int IdOptionsOk = 1015;
constexpr int IdOptionsCancel = 1016;
constexpr int IdLocalRoot = 1017;
constexpr int IdServerPort = 1018;
constexpr int IdSocketTimeout = 1019;
constexpr int IdDefaultFile = 1020;
constexpr int IdError404Document = 1021;
constexpr int IdBrowseLocalRoot = 1029;
// Options dialog, receiving files.
constexpr int IdEnableReceive = 1042;
constexpr int IdReceiveFolder = 1043;
constexpr int IdBrowseReceiveFolder = 1044;

// Controls that no code addresses.
constexpr int IdUnaddressed = -1;
