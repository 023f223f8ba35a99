#include "testsupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace {

// Without any window system the program must say so and end with status 1, not abort.
TEST(Velmora, WithoutADisplayItSaysSoAndEnds) {
    struct Case {
        const char* display;
        const char* expected;
    };
    const Case cases[] = {{nullptr, "no display is available"},
                          {":97", "the display :97 cannot be reached"}};
    for (const Case& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        if (c.display) {
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains(c.expected))
            << c.expected;
    }
}

}  // namespace
