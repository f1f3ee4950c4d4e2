// ReceiveFixture and the requests of the receiving tests.
#include "tests/server/uploads/ReceiveFixture.h"

#include "tests/support/system/RunningServer.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>

namespace httpd::test {

// Supplies the folders, settings, request texts and listings that the receiving tests work with.
// SetUp lays out a root with two files beside an empty inbox, Settings points the server at both,
// and ExpectNothingElseTouched compares the names found later with that layout. A folder that
// cannot be opened is listed as empty.
std::vector<std::string> EntriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* directory = opendir(folder.c_str());
    while (const dirent* entry = directory ? readdir(directory) : nullptr) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    if (directory)
        closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}

std::string Put(const std::string& url, const std::string& body, const std::string& extra)
{
    // The extra lines go in just before the blank line that ends the head, so each must bring its
    // own "\r\n".
    return "PUT " + url + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra
        + "\r\n" + body;
}

const std::string FormBoundary = "xYzBoundary";

std::string FormPart(const std::string& name, const std::string& content)
{
    return "--" + FormBoundary + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"" + name
        + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n";
}

// Announces the size of the body it is given, so a test that shortens the text afterwards gets a
// sender that falls short.
std::string Post(const std::string& url, const std::string& body)
{
    return "POST " + url + " HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=" + FormBoundary
        + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void ReceiveFixture::SetUp()
{
    base.WriteFile("root/index.txt", "served");
    base.WriteFile("root/docs/a.txt", "a");
    base.MakeFolder("inbox");
}

// The receive folder is set even with receiving off, so the switch alone makes the difference.
ServerSettingsRecord ReceiveFixture::Settings(bool receiving)
{
    ServerSettingsRecord settings = TestSettings(base / "root");
    settings.EnableReceive = receiving ? 1 : 0;
    std::strcpy(settings.ReceiveFolder, (base / "inbox").c_str());
    return settings;
}

void ReceiveFixture::ExpectNothingElseTouched()
{
    // Names only: what is inside the inbox is left to each test.
    EXPECT_EQ(EntriesOf(base.Path()), (std::vector<std::string> { "inbox", "root" }));
    EXPECT_EQ(EntriesOf(base / "root"), (std::vector<std::string> { "docs", "index.txt" }));
    EXPECT_EQ(EntriesOf(base / "root/docs"), (std::vector<std::string> { "a.txt" }));
}

}
