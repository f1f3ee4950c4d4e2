// Reading the settings from the store at start-up.
#pragma once

// Fills the settings in memory: each default is put in place right before its
// stored value is read, so an absent value leaves the default; then the three paths
// are made absolute. Opens (and on the first start creates) the settings key.
// Called once by WinMain before any other thread exists; reports nothing.
void LoadSettings();
