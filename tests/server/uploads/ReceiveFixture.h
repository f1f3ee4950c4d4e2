// What the receiving tests share: a base folder holding the root and the receive
// folder, settings that receive there, the requests that send files, and the
// checks that nothing else was touched.
#pragma once

#include "settings/ServerSettings.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace httpd::test {

// The names in a folder (hidden ones too), sorted.
std::vector<std::string> EntriesOf(const std::string& folder);

// A PUT of the body with its Content-Length, and more head lines when given.
std::string Put(const std::string& url, const std::string& body, const std::string& extra = "");

// The boundary of FormPart and Post.
extern const std::string FormBoundary;

// One file part of a form.
std::string FormPart(const std::string& name, const std::string& content);

// A POST of the form's body with its Content-Type and Content-Length.
std::string Post(const std::string& url, const std::string& body);

class ReceiveFixture : public testing::Test {
protected:
    void SetUp() override;

    // The test settings with receiving on (or off) into the receive folder.
    ServerSettingsRecord Settings(bool receiving = true);

    std::vector<std::string> Inbox() { return EntriesOf(base / "inbox"); }

    // Nothing but the root and the receive folder beside each other, and the root
    // as it was.
    void ExpectNothingElseTouched();

    TempFolder base { "receive" };
};

}
