#pragma once
// Helpers for the Command pane tests: bounded waits on the event loop and a
// pane running a plain bash (no user start-up file) in a scratch folder.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "tools/CmdView.h"

// Runs the event loop until `done` holds or `ms` passed; returns `done()`.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

struct ShellPane {
    QTemporaryDir dir;
    std::unique_ptr<CCmdView> view;

    explicit ShellPane(ShellConfig config = {}, QSize size = QSize(640, 400))
    {
        if (config.program.isEmpty())
            config.program = QStringLiteral("/bin/bash");
        config.userStartupFile = false;
        if (config.startFolder.isEmpty())
            config.startFolder = dir.path() + QLatin1Char('/');
        view = std::make_unique<CCmdView>(config);
        view->resize(size);
        view->show();
    }
    bool ScreenHas(const QString& text, int ms = 5000)
    {
        return WaitUntil([&] { return view->ScreenText().contains(text); }, ms);
    }
    // Waits until the shell answered a marker line, so earlier lines ran.
    bool Sync(int ms = 5000)
    {
        static int n = 0;
        const QString marker = QStringLiteral("sync-%1-done").arg(++n);
        // Lines are typed only at the shell's prompt: a program just told
        // to stop may still hold the terminal for a moment.
        if (!WaitUntil([&] { return view->TypeCommandLine(QStringLiteral("echo sync-%1-'done'").arg(n)); }, ms))
            return false;
        return ScreenHas(marker, ms);
    }
};
