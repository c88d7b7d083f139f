#pragma once
// The options page of the change markers and of .gitignore: markers on or
// off, what they compare with (HEAD or the staged version), and whether
// Find in Files and the File pane leave out what .gitignore files name.
// Applied settings take effect at once: the module and the panes follow
// the settings' announcement.
#include "host/OptionPage.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace vcs {

class VcsPage : public OptionPage {
    Q_OBJECT
public:
    explicit VcsPage(QWidget* parent = nullptr);
    QString Title() const override;
    void Load() override;
    bool Apply(QString* reason) override;

    QCheckBox* Markers() const { return markers; }
    QComboBox* CompareWith() const { return compareWith; }
    QLabel* CompareWithLabel() const { return compareLabel; }
    QCheckBox* GitIgnore() const { return gitIgnore; }

private:
    QCheckBox* markers = nullptr;
    QLabel* compareLabel = nullptr;
    QComboBox* compareWith = nullptr;
    QCheckBox* gitIgnore = nullptr;
};

} // namespace vcs
