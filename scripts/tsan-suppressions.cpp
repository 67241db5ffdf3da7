// ThreadSanitizer's suppressions, built into each test of the ThreadSanitizer build so
// they hold whoever runs it (the unprivileged re-runs too).
// Qt's libraries are not built with ThreadSanitizer, so it cannot see the locking inside
// them: the QtTest watchdog thread's wait condition is reported when a test ends.
extern "C" const char *__tsan_default_suppressions()
{
    return "thread:*Watchdog*\n"
           "race:QTest::qRun\n"
           "race:libQt6Test.so\n"
           "race:QWaitCondition::~QWaitCondition\n"
           "race:QWaitCondition::wakeAll\n";
}
