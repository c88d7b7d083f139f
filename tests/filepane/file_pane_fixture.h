/*
 * Sets up a File pane test on a scratch tree made of home, data and program folders under a
 * temporary directory, with HOME and XDG_DATA_HOME pointed into it. The default-application hook
 * and the message-box hook record their calls in started and messages instead of acting. TearDown
 * clears both hooks and the FolderProbe statics. It then destroys the docker, the scoped settings
 * and the settings in that order, and finally restores the saved environment.
 */
#pragma once
// A File pane on a scratch folder tree: its own settings file, home folder
// and trash (XDG_DATA_HOME), a FakeHost, and every message box answered by
// a hook that records it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

#include "host/AppDialogs.h"
#include "config/AppSettings.h"
#include "fake_host.h"
#include "filepane/FileDocker.h"
#include "filepane/FolderModel.h"

// Readable failure output for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '{' << l.join(", ").toStdString() << '}'; }

// One entry per message box shown; the title and the offered buttons are dropped.
struct RecordedMessage {
    QMessageBox::Icon icon;
    QString text;
};

class FilePaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        // The old values are kept so TearDown can put them back; an empty XDG_DATA_HOME is unset
        // there rather than set to empty.
        oldHome = qgetenv("HOME");
        oldData = qgetenv("XDG_DATA_HOME");
        QDir(root).mkpath(QStringLiteral("home"));
        QDir(root).mkpath(QStringLiteral("data"));
        QDir(root).mkpath(QStringLiteral("program"));
        qputenv("HOME", (root + QStringLiteral("/home")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toLocal8Bit());
        ReloadSettings();
        // Nothing a test does may start a real application.
        CFileDocker::defaultAppHook = [this](const QString& path, const QString&) {
            started.append(path);
            return true;
        };
        ui::messageHook = [this](QMessageBox::Icon icon, const QString&, const QString& text,
                                 QMessageBox::StandardButtons) {
            messages.append({icon, text});
            // Every box gets the same reply, so a test sets answer before the action that asks.
            return answer;
        };
    }
    void TearDown() override
    {
        ui::messageHook = nullptr;
        CFileDocker::defaultAppHook = nullptr;
        // These statics outlive the test, so they are reset here to keep one test's slow-probe
        // setup out of the next.
        filepane::FolderProbe::forceSlow = false;
        filepane::FolderProbe::slowCheckHook = nullptr;
        // The docker goes first, then scoped, which was built on *settings and so must go before
        // settings does.
        docker.reset();
        scoped.reset();
        settings.reset();
        qputenv("HOME", oldHome);
        if (oldData.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldData);
    }

    // A fresh settings object on the same file (as after a restart).
    void ReloadSettings()
    {
        // scoped is dropped before the old settings object it was built on is replaced.
        scoped.reset();
        settings = std::make_unique<AppSettings>(root + QStringLiteral("/program"));
        scoped = std::make_unique<ScopedSettings>(*settings);
    }

    QString Home() const { return root + QStringLiteral("/home"); }
    QString MakeDir(const QString& rel)
    {
        QDir(root).mkpath(rel);
        return QDir::cleanPath(root + QLatin1Char('/') + rel);
    }
    QString MakeFile(const QString& rel, const QByteArray& data = "x")
    {
        const QString path = root + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return QDir::cleanPath(path);
    }

    CFileDocker* NewDocker()
    {
        docker = std::make_unique<CFileDocker>(host);
        docker->resize(300, 500);
        return docker.get();
    }

    // Names the view shows for the current folder, once the model has read it.
    QStringList Shown(int expectAtLeast = 0)
    {
        filepane::FolderModel* m = docker->Model();
        // Rows can arrive in batches, so this polls up to 100 times with 20 ms waits, about two
        // seconds, until at least expectAtLeast rows exist; with the default 0 it stops after the
        // first WaitLoaded.
        for (int i = 0; i < 100; ++i) {
            m->WaitLoaded();
            if (m->rowCount() >= expectAtLeast)
                break;
            QTest::qWait(20);
        }
        QStringList names;
        for (int r = 0; r < m->rowCount(); ++r)
            names.append(m->Entry(r).name);
        // Sorted so that tests compare plain name lists, independent of the view's folders-first
        // order.
        names.sort();
        return names;
    }

    QTemporaryDir tmp;
    QString root;
    QByteArray oldHome, oldData;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ScopedSettings> scoped;
    FakeHost host;
    std::unique_ptr<CFileDocker> docker;
    QVector<RecordedMessage> messages;
    QStringList started;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};
