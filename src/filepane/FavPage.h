#pragma once
// The Favorite page of the options dialog: the File pane's favourite
// folders in key order. The File pane module adds it.
#include "host/OptionPage.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListWidget;

class CFavPage : public OptionPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 13;
    explicit CFavPage(QWidget* parent);
    QString Title() const override;
    int PageCommand() const override;
    void Load() override;
    bool Apply(QString* reason) override;
    void UpdateButtons();
    QListWidget* list = nullptr;
    QLineEdit* path = nullptr;
    QAbstractButton* browse = nullptr;
    QAbstractButton* add = nullptr;
    QAbstractButton* remove = nullptr;
    QAbstractButton* up = nullptr;
    QAbstractButton* down = nullptr;
};
