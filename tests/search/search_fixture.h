#pragma once
// Shared set-up for the search tests: in-memory settings (so FindOptions
// starts from its defaults), a fake frame, a per-user store in a temporary
// folder, and message boxes answered by a recorder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "host/AppDialogs.h"
#include "config/AppSettings.h"
#include "editor/TextView.h"
#include "fake_host.h"
#include "platform/UserStore.h"

namespace searchtest {

using B = QsciScintillaBase;

struct Messages {
    QStringList texts;
    QList<QMessageBox::Icon> icons;
    Messages()
    {
        ui::messageHook = [this](QMessageBox::Icon icon, const QString&, const QString& text, QMessageBox::StandardButtons) {
            texts.append(text);
            icons.append(icon);
            return QMessageBox::Ok;
        };
    }
    ~Messages() { ui::messageHook = nullptr; }
};

struct SearchFixture : ::testing::Test {
    AppSettings settings{AppSettings::InMemory{}};
    ScopedSettings scoped{settings};
    QTemporaryDir temp;
    Messages messages;
    FakeHost host;

    SearchFixture() { userstore::SetFilePath(temp.filePath(QStringLiteral("registry.ini"))); }
    ~SearchFixture() override { userstore::SetFilePath(QString()); }

    FindOptions& Options() { return settings.findOptions; }

    // A text document (not from disk) holding `text`, made active.
    FakeDocument* Document(const QByteArray& text, const QString& path = QStringLiteral("/tmp/doc.txt"))
    {
        FakeDocument* doc = host.AddDocument(path);
        SetText(doc->textView, text);
        return doc;
    }
    static void SetText(CTextView* view, const QByteArray& text)
    {
        view->Send(B::SCI_CLEARALL);
        view->Send(B::SCI_ADDTEXT, text.size(), reinterpret_cast<intptr_t>(text.constData()));
        view->Send(B::SCI_EMPTYUNDOBUFFER);
    }
    static QByteArray Text(CTextView* view) { return view->TextRange(0, view->TextLength()); }
    static QByteArray Selection(CTextView* view) { return view->SelectedText(); }

    QString WriteFile(const QString& relative, const QByteArray& bytes)
    {
        const QString path = temp.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

} // namespace searchtest
