// Program entry: the process-wide objects in order, the single-instance
// hand-over, the main frame, and the shutdown in reverse order.
#include <QApplication>
#include <QSessionManager>
#include <QDir>
#include <QIcon>
#include <cstdio>
#include <cstring>
#include "config/AppSettings.h"
#include "host/Accessibility.h"
#include "config/CharClassTable.h"
#include "app/CommandLine.h"
#include "app/MainFrame.h"
#include "app/Modules.h"
#include "app/TerminationWatcher.h"
#include "options/Translation.h"
#include "config/LanguageConfig.h"
#include "platform/SafeSave.h"
#include "platform/SingleInstance.h"
#include "platform/TempFolder.h"

int main(int argc, char** argv)
{
    // Answered before any window or instance logic.
    if (argc >= 2 && commandline::IsHelpSwitch(QString::fromLocal8Bit(argv[1]))) {
        std::fputs(commandline::UsageText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", SCRIVLET_VERSION_STR);
        return 0;
    }

    // A save past `ulimit -f` fails with EFBIG and is reported, instead of
    // SIGXFSZ ending the program with every unsaved document.
    safesave::IgnoreFileSizeSignal();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Scrivlet"));
    QApplication::setApplicationVersion(QStringLiteral(SCRIVLET_VERSION_STR));
    QApplication::setQuitOnLastWindowClosed(true);
    a11y::Install();   // fields named by their labels, for screen readers

    AppSettings settings;
    ScopedSettings installed(settings);

    // One running editor: a second start hands its directory and arguments
    // over and ends without writing any settings.
    const QStringList arguments = QApplication::arguments();
    const QString startDirectory = QDir::currentPath();
    SingleInstance instance;
    if (!settings.Mask(mask::AllowMultipleInstances)) {
        if (instance.TryHandOver(startDirectory, arguments.mid(1)))
            return 0;
        instance.Listen();
    }
    // Originals of in-place saves that a crash or kill interrupted go back.
    safesave::RecoverInterrupted();
    // Private temporary folders (the command window's shell start-up files)
    // left behind by editors that were killed.
    RemoveStaleTempFolders({QStringLiteral("rc.sh"), QStringLiteral(".zshrc")});

    (void)g_charClasses();
    g_languageConfig = new LanguageConfig();
    g_languageConfig->Load(settings.Directory(AppSettings::PropertiesDir).toLocal8Bit().toStdString());

    // The user-interface language is installed before any window is built,
    // so pane titles and texts made at construction are translated too.
    mui::InstallFromSettings();

    // Toolbar pictures come from the desktop's icon theme; without one the
    // freedesktop names are looked up in Adwaita, then drawn icons are used.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));

    int rc = 0;
    {
        auto* frame = new CMainFrame();
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        CreateModules(frame->Host(), frame);
        // Logging out, SIGTERM and SIGHUP keep the user's work (session,
        // layout, recovery copies of modified documents) instead of losing it.
        TerminationWatcher termination;
        QObject::connect(&termination, &TerminationWatcher::terminationRequested, frame,
                         [frame](int) { frame->EndSessionWithoutAsking(); });
        QObject::connect(&app, &QGuiApplication::commitDataRequest, frame,
                         [frame](QSessionManager&) { frame->EndSessionWithoutAsking(); });
        QObject::connect(&instance, &SingleInstance::handOver, frame,
                         [frame](const QString& dir, const QStringList& args, bool hasData) {
                             frame->OnHandOver(dir, hasData ? args : QStringList());
                         });
        frame->BeginStartup(startDirectory, arguments);
        rc = app.exec();
        delete frame;
    }

    delete g_languageConfig;
    g_languageConfig = nullptr;
    settings.SaveSearch();
    return rc;
}
