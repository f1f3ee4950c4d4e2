// The private link's key: new keys from the random source, and the link and key
// read from the store at start, a key made and stored when the link is on without
// a valid one.
#include "settings/LinkKey.h"
#include "settings/LoadSettings.h"
#include "settings/ServerSettings.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>

using httpd::test::ReadWholeFile;

namespace {

const std::string KeyLine = "[HKEY_CURRENT_USER\\Software\\Marrowby Development\\Lintrawen HTTPd]";

std::string StorePath()
{
    return std::string(std::getenv("XDG_CONFIG_HOME")) + "/lintrawen-httpd/user.reg";
}

ServerSettingsRecord LoadFrom(const std::string& valueLines)
{
    std::filesystem::create_directories(std::filesystem::path(StorePath()).parent_path());
    std::ofstream(StorePath(), std::ios::binary | std::ios::trunc) << "REGEDIT4\n\n" + KeyLine + "\n" + valueLines;
    LoadSettings();
    return ReadServerSettings();
}

}

TEST(LinkKey, NewKeysAreValidDifferentAndUseTheWholeAlphabet)
{
    std::set<std::string> keys;
    std::set<char> letters;
    for (int i = 0; i < 200; ++i) {
        char key[LinkKeyCapacity];
        ASSERT_TRUE(MakeLinkKey(key));
        ASSERT_TRUE(IsValidLinkKey(key)) << key;
        keys.insert(key);
        letters.insert(key, key + LinkKeyLength);
    }
    // 2,000 letters drawn from 32: a letter that never came would be a fault of the
    // drawing, not chance (its odds are below 1 in 10^25).
    EXPECT_EQ(keys.size(), 200u);
    EXPECT_EQ(letters.size(), 32u);
}

TEST(LinkKey, WhatCountsAsAKey)
{
    EXPECT_TRUE(IsValidLinkKey("k7m3p9qz2a"));
    for (const char* notAKey : { "", "k7m3p9qz2", "k7m3p9qz2ab", "K7M3P9QZ2A", "k7m3p9qz2l", "k7m3p9qz2o", "k7m3p9qz20",
             "k7m3p9qz21", "k7m3p9qz2/", "k7m3p9qz2%" })
        EXPECT_FALSE(IsValidLinkKey(notAKey)) << notAKey;
}

TEST(LinkKey, StoredLinkAndKey)
{
    ServerSettingsRecord settings = LoadFrom("");
    EXPECT_EQ(settings.PrivateLink, 0);
    EXPECT_STREQ(settings.LinkKey, "");

    settings = LoadFrom("\"PrivateLink\"=dword:00000001\n\"LinkKey\"=\"K7M3p9qz2A\"\n");
    EXPECT_EQ(settings.PrivateLink, 1);
    EXPECT_STREQ(settings.LinkKey, "k7m3p9qz2a");

    // Off, the key is kept for the next time the box is ticked.
    settings = LoadFrom("\"PrivateLink\"=dword:00000000\n\"LinkKey\"=\"k7m3p9qz2a\"\n");
    EXPECT_EQ(settings.PrivateLink, 0);
    EXPECT_STREQ(settings.LinkKey, "k7m3p9qz2a");

    settings = LoadFrom("\"PrivateLink\"=dword:00000000\n\"LinkKey\"=\"not a key\"\n");
    EXPECT_STREQ(settings.LinkKey, "");
    // With the link off there is nothing to make: the store is left as it was.
    EXPECT_NE(ReadWholeFile(StorePath()).find("not a key"), std::string::npos);
}

TEST(LinkKey, LinkOnWithoutAValidKeyGetsANewOneAtStartThatIsStored)
{
    for (const char* stored : { "", "\"LinkKey\"=\"\"\n", "\"LinkKey\"=\"k7m3p9qz2l\"\n", "\"LinkKey\"=\"short\"\n" }) {
        SCOPED_TRACE(stored);
        const ServerSettingsRecord settings = LoadFrom(std::string("\"PrivateLink\"=dword:00000001\n") + stored);
        EXPECT_EQ(settings.PrivateLink, 1);
        ASSERT_TRUE(IsValidLinkKey(settings.LinkKey)) << settings.LinkKey;
        const std::string store = ReadWholeFile(StorePath());
        EXPECT_NE(store.find("\"LinkKey\"=\"" + std::string(settings.LinkKey) + "\""), std::string::npos) << store;
        EXPECT_NE(store.find("\"PrivateLink\"=dword:00000001"), std::string::npos) << store;
        // The next start finds the same key.
        LoadSettings();
        EXPECT_STREQ(ReadServerSettings().LinkKey, settings.LinkKey);
    }
}

TEST(LinkKey, TickingTheBoxKeepsAnEarlierKeyAndNewLinkReplacesIt)
{
    (void)LoadFrom("\"LinkKey\"=\"k7m3p9qz2a\"\n");
    ASSERT_EQ(SetPrivateLink(true), LinkChange::Done);
    EXPECT_EQ(ReadServerSettings().PrivateLink, 1);
    EXPECT_STREQ(ReadServerSettings().LinkKey, "k7m3p9qz2a");
    ASSERT_EQ(RenewLinkKey(), LinkChange::Done);
    const std::string renewed = ReadServerSettings().LinkKey;
    EXPECT_TRUE(IsValidLinkKey(renewed.c_str()));
    EXPECT_NE(renewed, "k7m3p9qz2a");
    // The store holds the key: its owner alone may read it.
    struct stat facts { };
    ASSERT_EQ(stat(StorePath().c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0077, 0u);
    ASSERT_EQ(SetPrivateLink(false), LinkChange::Done);
    LoadSettings();
    EXPECT_EQ(ReadServerSettings().PrivateLink, 0);
    EXPECT_EQ(ReadServerSettings().LinkKey, renewed);
}
