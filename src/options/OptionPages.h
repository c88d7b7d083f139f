#pragma once
// The option pages this module owns. Each reads its settings in Load (the
// first time the dialog shows it) and writes them in Apply; every change of
// a control emits changed(), which enables the dialog's Apply button.
// Pages carry dialog numbers for the translation files and number their
// controls (objectName) so a translation addresses them.
#include <QList>
#include <QString>
#include <cstdint>

#include "config/SettingKeys.h"
#include "host/OptionPage.h"
#include <functional>

class CColorButton;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QFormLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSlider;
class QSpinBox;
class FrameHost;

// Dialog numbers of the pages (translation files address them).
namespace optpage {
enum : int {
    General = 301, Document = 302, Edit = 303, Font = 304, Color = 305,
    Macro = 308, Language = 310, Update = 311, FileWindow = 312,
};
}

// Texts of the pages that are not in the string table's built-in list.
namespace uistr {
enum : int {
    NumberOutOfRange = 1072,
};
}

// Shared plumbing of the pages: title through the translation, numbered
// controls wired to changed().
class COptionsPageImpl : public OptionPage {
    Q_OBJECT
public:
    COptionsPageImpl(int dialogId, const char* title, int command, QWidget* parent);
    QString Title() const override;
    int PageCommand() const override { return command; }
    int DialogId() const { return dialogId; }

protected:
    // Translates the page's controls (called by Load of each page).
    void Translate();
    QCheckBox* Check(int id, const char* text);
    QRadioButton* Radio(int id, const char* text);
    QLabel* Label(int id, const char* text, QWidget* buddy);
    QSpinBox* Spin(int id, int low, int high);
    QLineEdit* Edit(int id);
    CColorButton* ColorButton(int id, const char* accessible);
    // A number field for a declared key: its range is the key's range.
    QSpinBox* Spin(int id, const setting::IntSetting& key);
    // The number in a field when it holds one within its range; otherwise
    // false, with a message that names the field (its label) and the range.
    bool NumberIn(const QSpinBox* spin, int* value, QString* reason) const;

private:
    int dialogId;
    const char* builtInTitle;
    int command;
};

class CGeneralPage : public COptionsPageImpl {
    Q_OBJECT
public:
    explicit CGeneralPage(QWidget* parent);
    void Load() override;
    bool Apply(QString* reason) override;
    QCheckBox* box[6] = {};
    QCheckBox* browser = nullptr;
    QCheckBox* contextMenu = nullptr;
    QSpinBox* mru = nullptr;

private:
    int mruAtOpen = 12;
    bool browserAtOpen = false;
    bool contextMenuAtOpen = false;
};

class CMDIPage : public COptionsPageImpl {
    Q_OBJECT
public:
    explicit CMDIPage(QWidget* parent);
    void Load() override;
    bool Apply(QString* reason) override;
    QCheckBox* box[7] = {};
    QRadioButton* action[3] = {};
    QLineEdit* language = nullptr;
    QComboBox* encoding = nullptr;
};

class CEditPage : public COptionsPageImpl {
    Q_OBJECT
public:
    explicit CEditPage(QWidget* parent);
    void Load() override;
    bool Apply(QString* reason) override;
    void UpdateEnabling();
    QCheckBox* view[6] = {};
    QCheckBox* highlight = nullptr;
    QCheckBox* edge = nullptr;
    QRadioButton* asLine = nullptr;
    QRadioButton* asBackground = nullptr;
    QRadioButton* indent[3] = {};
    QCheckBox* transparent = nullptr;
    QSpinBox* tabWidth = nullptr;
    QSpinBox* indentWidth = nullptr;
    QSpinBox* position = nullptr;
    CColorButton* edgeColor = nullptr;
    CColorButton* lineColor = nullptr;
    QSlider* slider = nullptr;
    QLineEdit* sliderValue = nullptr;

private:
    QLabel* positionLabel = nullptr;
    QLabel* edgeColorLabel = nullptr;
    QLabel* lineColorLabel = nullptr;
};

// One font preset of the Font page.
struct FontPreset {
    QString font;
    int size = 0;
    uint32_t fore = 0;
    uint32_t back = 0xFFFFFF;
    bool bold = false, italic = false, underline = false;
};
// The style text of a preset ("font:Courier New,size:10,bold").
QString ComposePresetStyle(const FontPreset& preset);
FontPreset ParsePresetStyle(const QString& style);

class CFontPage : public COptionsPageImpl {
    Q_OBJECT
public:
    explicit CFontPage(QWidget* parent);
    void Load() override;
    bool Apply(QString* reason) override;
    void ShowPreset(int index);
    QList<FontPreset> presets;
    QComboBox* item = nullptr;
    QLineEdit* value = nullptr;
    QFontComboBox* font = nullptr;
    QSpinBox* size = nullptr;
    QCheckBox* bold = nullptr;
    QCheckBox* italic = nullptr;
    QCheckBox* underline = nullptr;
    CColorButton* fore = nullptr;
    CColorButton* back = nullptr;
    QLabel* preview = nullptr;

private:
    void StoreControls();
    bool filling = false;
};

class CColorPage : public COptionsPageImpl {
    Q_OBJECT
public:
    explicit CColorPage(QWidget* parent);
    void Load() override;
    bool Apply(QString* reason) override;
    CColorButton* button[8] = {};
};

class CMacroPage : public COptionsPageImpl {
    Q_OBJECT
public:
    explicit CMacroPage(QWidget* parent);
    void Load() override;
    bool Apply(QString* reason) override;
    QLineEdit* field[3] = {};
    QPlainTextEdit* macros = nullptr;
};

class CMUIPage : public COptionsPageImpl {
    Q_OBJECT
public:
    explicit CMUIPage(QWidget* parent);
    void Load() override;
    bool Apply(QString* reason) override;
    QListWidget* list = nullptr;
    QLabel* detail = nullptr;   // the chosen language's file
};

// The update schedule. "Check Now" runs the check the page is given (the
// forced check, which records the day).
class CUpdatePage : public COptionsPageImpl {
    Q_OBJECT
public:
    CUpdatePage(std::function<void()> checkNow, QWidget* parent);
    void Load() override;
    bool Apply(QString* reason) override;
    QCheckBox* autoUpdate = nullptr;
    QSpinBox* days = nullptr;
    QAbstractButton* checkNow = nullptr;
};

class CFileViewPage : public COptionsPageImpl {
    Q_OBJECT
public:
    explicit CFileViewPage(QWidget* parent);
    void Load() override;
    bool Apply(QString* reason) override;
    QRadioButton* white = nullptr;
    QRadioButton* black = nullptr;
    QLineEdit* whiteList = nullptr;
    QLineEdit* blackList = nullptr;
    QPlainTextEdit* filters = nullptr;
};
