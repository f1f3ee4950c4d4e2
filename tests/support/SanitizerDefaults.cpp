// Built into every test program: the sanitizers' defaults, so that a test run by
// hand behaves as under CTest. Reports inside Qt's and fontconfig's own libraries
// are suppressed; any report in our code fails the test. In a build without a
// sanitizer nothing calls these.
//
// ThreadSanitizer: Qt's libraries are not instrumented; Qt's image conversion and
// painting hand work to Qt's own thread pool through Qt's own mutexes, which
// ThreadSanitizer cannot see, so every such hand-off looks like a race between
// Qt's allocations. The same holds for GLib, under the event loops of Qt's threads,
// which frees on one thread what it allocated on another. The MIME database looks
// at file times, so connection threads and the UI thread both reach the C library's
// tzset(), which guards its state with a lock of its own that ThreadSanitizer
// cannot see either. QtDBus runs the system bus's connection on a thread of its
// own, and it and libdbus, neither instrumented, take and release there locks that
// were made and taken on the UI thread. For the same reason QtDBus's thread, asked
// through those locks to connect or disconnect one of our objects, reads the
// object's data in the metaObject() that moc writes for it: a report at a frame of
// that name is one of Qt's hand-offs. The list is tests/e2e/tsan-suppressions.txt,
// shared with the program under test. LeakSanitizer: fontconfig keeps part of the configuration
// it parses when Qt first loads its font database, and never frees it; on an X
// server libdbus keeps a buffer of the session bus connection that Qt opens.

#include "tests/support/TsanSuppressions.h"

extern "C" const char* __tsan_default_options()
{
    return "halt_on_error=1:second_deadlock_stack=1";
}

extern "C" const char* __tsan_default_suppressions()
{
    return TsanSuppressions;
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
