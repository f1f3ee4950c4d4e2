// The private link's key: how one is made and what counts as one, and the changes
// that the share group makes to the private link in memory and in the store.
#pragma once

#include "settings/ServerSettings.h"

// The letters of a key: no 0, 1, l or o, which read alike, and 32 of them, so each
// letter carries 5 bits and a key of 10 carries 50.
constexpr char LinkKeyAlphabet[] = "23456789abcdefghijkmnpqrstuvwxyz";
constexpr std::size_t LinkKeyLength = LinkKeyCapacity - 1;

// Makes a new key from the system's random source; false, with an empty key, when
// the source failed.
bool MakeLinkKey(char (&key)[LinkKeyCapacity]);

// Whether the text is a key: LinkKeyLength letters of LinkKeyAlphabet, lower case.
bool IsValidLinkKey(const char* key);

// Lower-cases the stored key and empties it when it is no key then, so that memory
// only ever holds a valid key or none.
void TidyLinkKey(char (&key)[LinkKeyCapacity]);

enum class LinkChange {
    Done, // Memory and the store hold the change.
    NotStored, // Memory holds the change; the store could not be written.
    NoKey, // No key could be made: nothing changed.
};

// Turns the private link on or off, making a key when it is turned on without one
// (an existing key is kept, so an earlier link works again). UI thread only.
LinkChange SetPrivateLink(bool on);

// Replaces the key with a new one at once, so every earlier link stops working
// from the next request. UI thread only.
LinkChange RenewLinkKey();
