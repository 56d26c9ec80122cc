/*
 * Redirects settings through XDG_CONFIG_HOME to a static temporary folder that lasts until exit.
 */
#include "TestEnvironment.h"

#include <QTemporaryDir>

void isolateTestSettings()
{
    static QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
}

QString testSourceDir()
{
    return qEnvironmentVariable("FRAMELOOM_TEST_SOURCE_DIR");
}
