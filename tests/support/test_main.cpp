#include <QApplication>
#include <gtest/gtest.h>

// Every test program runs inside one QApplication (offscreen in CI), so
// timers, sockets and widgets work as they do in the app.
int main(int argc, char** argv) {
    qputenv("MIVO_TEST", "true");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
