#include "TestEnvironment.h"

#include <QTemporaryDir>

void isolateTestSettings()
{
    static QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    // The kept queue too, for the program itself when a test starts it.
    static QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
}

QString testSourceDir()
{
    return qEnvironmentVariable("FRAMELOOM_TEST_SOURCE_DIR");
}
