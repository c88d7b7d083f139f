/*
 * Registers the Update option page, whose Check Now forces a check that is not silent, and reacts
 * to changes of the update schedule.
 */
#include "app/UpdateModule.h"

#include "app/UpdateCheck.h"
#include "config/AppSettings.h"
#include "host/FrameHost.h"
#include "host/OptionPage.h"
#include "options/OptionPages.h"

UpdateModule::UpdateModule(FrameHost& host, QObject* parent) : QObject(parent)
{
    host.AddOptionPage(optionorder::Update, [](QWidget* page) {
        return new CUpdatePage([] { CheckForUpdate(true, false); }, page);
    });
    connect(&Settings(), &AppSettings::settingsChanged, this, [](const SettingChanges& changes) {
        // While automatic updating is off, nothing happens even when the interval changes.
        if (!Settings().Mask(mask::AutoUpdate))
            return;
        if (changes.HasMask(mask::AutoUpdate) || changes.Has(setting::UpdateInterval))
            CheckForUpdate(false, true);
    });
}
