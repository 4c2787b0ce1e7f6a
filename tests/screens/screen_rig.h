#pragma once

#include "app/ui/mivo_scope.h"
#include "app/ui/navigator.h"
#include "model/state.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

// A window with the store's scope and a navigator whose first route is an
// empty page, for screens pushed on top of it.
struct ScreenRig {
    QTemporaryDir dir;
    MivoState state{
        PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("mivo.prefs")))};
    QWidget window;
    Navigator* nav;
    QWidget* home;

    ScreenRig() {
        state.ready = true;
        new MivoScope(state, &window);
        auto* layout = new QVBoxLayout(&window);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        home = new QWidget(nav);
        nav->push(home);
        window.resize(800, 600);
    }

    template <typename Screen> Screen* open() {
        auto* screen = new Screen(state, nav);
        nav->push(screen);
        window.show();
        return screen;
    }

    // The control on the route shown, else anywhere in the window; screens that
    // redraw once a burst of changes is over have redrawn first.
    template <typename T = QWidget> T* find(const char* id) const {
        QCoreApplication::sendPostedEvents();
        const QString name = QString::fromLatin1(id);
        if (T* onTop = nav->top()->findChild<T*>(name))
            return onTop;
        return window.findChild<T*>(name);
    }
    QString textOf(const char* id) const {
        const QLabel* label = find<QLabel>(id);
        return label ? label->text() : QStringLiteral("<missing>");
    }
    bool shown(const char* id) const {
        const QWidget* w = find(id);
        return w && w->isVisible();
    }
    void click(const char* id) const {
        QAbstractButton* b = find<QAbstractButton>(id);
        ASSERT_NE(b, nullptr) << id;
        b->click();
    }
    // Waits for the route stack to change until it is `depth` deep.
    void waitForDepth(int depth) {
        QSignalSpy spy(nav, &Navigator::routesChanged);
        while (nav->depth() != depth)
            ASSERT_TRUE(spy.wait());
    }
    // Waits until the store has finished its sign-in attempt.
    void waitForSignIn() {
        QSignalSpy spy(&state, &MivoState::changed);
        while (state.signingIn)
            ASSERT_TRUE(spy.wait());
    }
};
