/*
 * Builds the main window from one table of controls and links it to the program through callbacks.
 * Build walks the table, creates the widgets and files them in controls_ by their id; Connect
 * walks the same table and ties the widgets' signals to the callbacks in handlers_. Build has to
 * come first: Connect needs the widgets, and the initial check marks then reach no handler. Other
 * code reads and changes a control by its id, with text converted between std::u16string and
 * QString on the way. Hits are not put into the list one by one but wait in a queue that the event
 * loop empties in one go.
 */
#include "ui/qt/Form1Window.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <cmath>

#include "ui/qt/QtCommon.h"
#include "ui/qt/TitleBar.h"

namespace k738::qt {
namespace {

// Selects the widget class in Build and the signal in Connect. GraphicButton is a push button like
// Button, except that it fills its background from the palette from the start.
enum class Kind { Button, GraphicButton, Label, Check, Combo, List, Option, Frame };

// One row of the window's layout. Position and size are in twips, relative to the window even for
// the buttons that lie over Frame1, and TwipsRect turns them into pixels: a left of 120 is 8
// pixels at 96 dpi.
struct ControlSpec {
    Control control;
    Kind kind;
    const char* name;
    const char* caption;
    int left, top, width, height;
    // An empty string means that no tooltip is set; it must not be null.
    const char* tooltip;
};

// In creation order: Frame1 before the three buttons that lie over it.
const ControlSpec kControls[] = {
    {Control::Command4, Kind::Button, "Command4", "Help", 9240, 0, 855, 375, "ヘルプを表示します。"},
    {Control::Command3, Kind::Button, "Command3", "閉じる", 10200, 0, 975, 375, "プログラムを終了します。"},
    {Control::Label1_0, Kind::Label, "Label1(0)", "ファイル名、フォルダ名(名称の一部可)", 120, 120, 3375, 255, ""},
    {Control::Label8, Kind::Label, "Label8", "And検索は文字をスペースで区切る", 240, 480, 3255, 255, ""},
    {Control::Command20, Kind::Button, "Command20", "Help", 3240, 480, 615, 255, ""},
    {Control::Command13, Kind::Button, "Command13", "Edit", 3960, 480, 735, 255, "入力履歴ファイルを編集します。"},
    {Control::Check_frsh, Kind::Check, "Check_frsh", "最前面表示", 9240, 480, 1455, 255, ""},
    {Control::Check1, Kind::Check, "Check1", "Check1", 5160, 600, 3615, 255,
     "チェックすると検索データベースが自動更新されます。"},
    {Control::Check3, Kind::Check, "Check3", "一件処理有", 9240, 720, 1455, 255, "検索結果が１件の場合自動処理を行う。"},
    {Control::Combo1, Kind::Combo, "Combo1", "", 120, 720, 3855, 300,
     "入力した履歴を残します。また、直前の入力文字はクリップボードに入ります。"},
    {Control::Command14, Kind::Button, "Command14", "Clear", 3960, 720, 735, 255, "入力履歴ファイルを削除します。"},
    {Control::Command1, Kind::Button, "Command1", "検索　(上記文字で検索)", 120, 1080, 3855, 340,
     "入力した文字そのままで検索を実行します。"},
    {Control::Command7, Kind::Button, "Command7", "Path", 5160, 1080, 735, 255, ""},
    {Control::L_server_path, Kind::Label, "L_server_path", "", 6000, 1080, 4695, 255, ""},
    {Control::Check2, Kind::Check, "Check2", "大文字小文字の区別無し", 120, 1440, 3495, 255, ""},
    {Control::L1, Kind::Label, "L1", "", 6000, 1440, 3615, 255, "TorvaServerの検索マスターファイルの作成日時"},
    {Control::L2, Kind::Label, "L2", "", 6000, 1680, 3615, 255, "このパソコンにある検索マスターファイルの作成日時"},
    {Control::Command11, Kind::Button, "Command11", "半角大文字", 120, 1800, 1335, 340,
     "入力した文字を半角大文字に変換して検索を実行します。"},
    {Control::Command10, Kind::Button, "Command10", "半角小文字", 1440, 1800, 1335, 340,
     "入力した文字を半角小文字に変換して検索を実行します。"},
    {Control::Command9, Kind::Button, "Command9", "全大", 2760, 1800, 615, 340,
     "入力した文字を全角大文字に変換して検索を実行します。"},
    {Control::Command12, Kind::Button, "Command12", "全小", 3360, 1800, 615, 340,
     "入力した文字を全角小文字に変換して検索を実行します。"},
    {Control::Frame1, Kind::Frame, "Frame1", "検索データ", 7080, 2040, 2895, 615, "検索データフォルダを開く"},
    {Control::Label1_1, Kind::Label, "Label1(1)", "検索結果リスト", 120, 2280, 1335, 255, ""},
    {Control::Label_HIT, Kind::Label, "Label_HIT", "", 1680, 2280, 4455, 255, ""},
    {Control::Command16, Kind::GraphicButton, "Command16", "開", 7200, 2280, 855, 255,
     "ローカルのデータベースフォルダを開く"},
    {Control::Command17, Kind::GraphicButton, "Command17", "CH", 8040, 2280, 855, 255,
     "ローカルのデータベースを一つ前の物と入れ替えます"},
    {Control::Command15, Kind::GraphicButton, "Command15", "更新", 8880, 2280, 855, 255, "検索データベースを更新します"},
    {Control::List1, Kind::List, "List1", "", 240, 2760, 11055, 2040, ""},
    {Control::Option1, Kind::Option, "Option1", "File Open", 480, 5160, 1335, 180,
     "このモードを選択して、検索結果リストの項目をクリックすると、ファイルを開きます。"},
    {Control::Option2, Kind::Option, "Option2", "Folder Open", 2040, 5160, 1575, 180,
     "このモードを選択して、検索結果リストの項目をクリックすると、フォルダを開きます。"},
    {Control::Option3, Kind::Option, "Option3", "File Copy", 3720, 5160, 1335, 180,
     "このモードを選択して、検索結果リストの項目をクリックすると、ファイルを一時フォルダにコピーします。"},
    {Control::Command8, Kind::Button, "Command8", "A Co", 6480, 5160, 735, 255, "検索されて全てのﾌｧｲﾙをｺﾋﾟｰします。"},
    {Control::Command5, Kind::Button, "Command5", "開", 7320, 5160, 735, 255, "ローカルの一時フォルダを開きます。"},
    {Control::Command6, Kind::Button, "Command6", "削除", 8160, 5160, 735, 255, "ローカルの一時フォルダの内容を削除します。"},
    {Control::Command2, Kind::Button, "Command2", "検索結果", 9240, 5160, 975, 255, "検索結果一覧のテキストファイルを開きます。"},
    {Control::Label1_2, Kind::Label, "Label1(2)", "ネットワーク全体を検索するには、別途Kibrelをご利用下さい。", 720, 5640,
     6735, 255, ""},
};

// Sets three palette roles at once because widget classes take their text colour from different
// ones: labels from WindowText, buttons from ButtonText, edit fields and lists from Text. The
// palette is the widget's own copy, so its other colours stay as they were.
void SetTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

}  // namespace

// ------------------------------------------------------------------ List1

namespace {

// Every item is as wide as the list's extent: the list's own scroll range is
// then the extent minus the viewport's width. (Items are never narrower than
// the viewport.)
class ExtentDelegate : public QStyledItemDelegate {
public:
    // The list is also the QObject parent and deletes the delegate, so list_ stays valid for as
    // long as the delegate lives.
    explicit ExtentDelegate(ExtentListWidget* list) : QStyledItemDelegate(list), list_(list) {}
    // The width is the list's extent whatever the text; only the height comes from the base class,
    // which works it out from the font and the text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(list_->extent(), QStyledItemDelegate::sizeHint(option, index).height());
    }

    // The text that painting the row draws.
    QString drawnText(const QModelIndex& index) const {
        // Goes through the same initStyleOption as painting does, so the result includes the cut
        // at kMaxDrawnLength.
        QStyleOptionViewItem option;
        initStyleOption(&option, index);
        return option.text;
    }

protected:
    // A path is never longer than the longest one Windows accepts; a longer
    // line of a damaged index is drawn only that far, so painting it stays
    // quick. The item keeps its whole text.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base class has to run first, since it fills option->text from the item; a cut made
        // before it would be overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->text.size() > ExtentListWidget::kMaxDrawnLength)
            option->text.truncate(ExtentListWidget::kMaxDrawnLength);
    }

private:
    // Not owned; read at each sizeHint call, so a new extent counts as soon as the rows are
    // measured again.
    const ExtentListWidget* list_;
};

}  // namespace

// Sets the list up for long paths: they are not shortened with dots but scrolled sideways pixel by
// pixel. With uniform item sizes Qt measures one row and uses its size for the others, which keeps
// long lists quick but makes setExtent drop that cached size itself.
ExtentListWidget::ExtentListWidget(QWidget* parent) : QListWidget(parent) {
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideNone);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new ExtentDelegate(this));
}

// The cast relies on the delegate installed in the constructor. Giving the list another delegate
// class would make it invalid.
QString ExtentListWidget::drawnText(int row) const {
    return static_cast<const ExtentDelegate*>(itemDelegate())->drawnText(model()->index(row, 0));
}

// The new extent has to be stored before the rows are laid out, because ExtentDelegate::sizeHint
// reads it then.
void ExtentListWidget::setExtent(int pixels) {
    extent_ = pixels;
    // Drops the cached item size and lays the items out again.
    setUniformItemSizes(false);
    setUniformItemSizes(true);
    // Layout happens later from the event loop, so several changes in a row cost one pass.
    scheduleDelayedItemsLayout();
}

// Queues a line and asks for one flush, however many lines follow before it runs. If a search adds
// 500 lines without returning to the event loop, there is one queued call and one addItems with
// 500 entries.
void ExtentListWidget::appendLater(const QString& text) {
    pending_.append(text);
    if (!flushPosted_) {
        flushPosted_ = true;
        // A queued call waits for the event loop even within the same thread; a direct one would
        // add each line at once and undo the batching.
        QMetaObject::invokeMethod(this, &ExtentListWidget::flushPending, Qt::QueuedConnection);
    }
}

// Runs from the queue, but also directly from contextMenuEvent and ClearHits. A queued call that
// comes after a direct one finds nothing pending and returns, or adds early what was appended
// since; both are harmless.
void ExtentListWidget::flushPending() {
    flushPosted_ = false;
    if (pending_.isEmpty()) return;
    const QStringList items = std::move(pending_);
    // A moved-from list has no promised content, so it is emptied explicitly before new lines go
    // in.
    pending_.clear();
    addItems(items);
}

// Counts waiting lines too, so that the number is right before the flush: 3 rows and 2 waiting
// lines give 5.
int ExtentListWidget::countWithPending() { return count() + static_cast<int>(pending_.size()); }

// Return and the keypad's Enter report the current row through a signal that Form1Window treats
// like a click. They are kept from the base class then; without a current row they go on to it
// like other keys.
void ExtentListWidget::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        emit itemActivatedByKey(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

// Finds the row that a context menu is for. The waiting lines are added first, so that the lookup
// works on the full list. The menu key takes the current row and places the menu at its centre;
// the mouse takes the row under the pointer and makes it current. Without a row no menu is
// requested.
void ExtentListWidget::contextMenuEvent(QContextMenuEvent* event) {
    flushPending();
    QListWidgetItem* item = nullptr;
    QPoint at = event->pos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        item = currentItem();
        if (item) at = visualItemRect(item).center();
    } else {
        item = itemAt(event->pos());
        if (item) setCurrentItem(item);
    }
    if (!item) return;
    event->accept();
    // Both positions are in viewport coordinates, so the viewport, not the list with its frame,
    // has to map them to the screen.
    emit itemMenuRequested(item, viewport()->mapToGlobal(at));
}

// ------------------------------------------------------------------ Form1

const char* Form1Window::Caption1() { return "KibrelRuduza(K738.EXE Ver. 1.2.1"; }

// Sets the font before Build, so that child widgets inherit it, and creates metrics_ from the same
// font, so that measured widths fit what the list draws. The collator is for the order of the
// history list.
Form1Window::Form1Window(Form1Handlers handlers, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      handlers_(std::move(handlers)),
      collator_(QLocale(QLocale::Japanese, QLocale::Japan)),
      metrics_(ProportionalGothic(9, true), this) {
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    setWindowTitle(QString::fromUtf8(Caption1()));
    SetTitleBar(this, TitleBar::CaptionOnly);
    setFont(ProportionalGothic(9, true));
    // At 96 dpi this is 762 by 398 pixels. The size is fixed because the controls have absolute
    // positions and no layout would move them.
    setFixedSize(Twips(11430, this), Twips(5970, this));
    Build();
    // Sets the interval in milliseconds; the timer itself stands still until
    // SetTopMostTimerEnabled starts it.
    timer1_.setInterval(2000);
    Connect();
}

// Creates the widgets as direct children of the window, which owns them. A later sibling lies
// above an earlier one, so the order of kControls decides which control gets a click where two
// overlap.
void Form1Window::Build() {
    const QColor highlight = palette().color(QPalette::Highlight);
    for (const ControlSpec& entry : kControls) {
        const QString caption = QString::fromUtf8(entry.caption);
        QWidget* widget = nullptr;
        switch (entry.kind) {
            case Kind::Button:
            case Kind::GraphicButton: {
                auto* button = new QPushButton(caption, this);
                button->setAutoDefault(false);
                button->setFocusPolicy(Qt::StrongFocus);
                if (entry.kind == Kind::GraphicButton) button->setAutoFillBackground(true);
                widget = button;
                break;
            }
            case Kind::Label:
                widget = new QLabel(caption, this);
                // Labels later receive text through SetCaption. With Qt's automatic detection,
                // text that looks like markup would be rendered instead of shown as it is.
                static_cast<QLabel*>(widget)->setTextFormat(Qt::PlainText);
                break;
            case Kind::Check:
                widget = new QCheckBox(caption, this);
                break;
            case Kind::Combo:
                combo1_ = new QComboBox(this);
                combo1_->setEditable(true);
                // Without this Qt itself would add typed text to the list on Enter, past the
                // sorted insertion in AddHistoryEntry.
                combo1_->setInsertPolicy(QComboBox::NoInsert);
                // Turns off completion, so that the field holds what was typed and not a similar
                // history entry.
                combo1_->setCompleter(nullptr);
                combo1_->setMaxVisibleItems(16);
                widget = combo1_;
                break;
            case Kind::List:
                list1_ = new ExtentListWidget(this);
                widget = list1_;
                break;
            case Kind::Option:
                widget = new QRadioButton(caption, this);
                break;
            case Kind::Frame: {
                auto* frame = new QGroupBox(caption, this);
                // The frame's title is not bold; without a font of its own it would inherit the
                // window's bold one.
                frame->setFont(ProportionalGothic(9, false));
                widget = frame;
                break;
            }
        }
        widget->setObjectName(QString::fromUtf8(entry.name));
        widget->setGeometry(TwipsRect(entry.left, entry.top, entry.width, entry.height, this));
        const QString tip = QString::fromUtf8(entry.tooltip);
        if (!tip.isEmpty()) widget->setToolTip(tip);
        // The other methods find the widget through this map, so a control without a row in
        // kControls is unknown to them.
        controls_[entry.control] = widget;
    }

    for (Control c : {Control::L1, Control::L2}) controls_[c]->setFont(FixedGothic(9, true));
    controls_[Control::Label_HIT]->setFont(ProportionalGothic(12, true));
    for (Control c : {Control::Label8, Control::L_server_path, Control::Label_HIT, Control::Label1_2, Control::Check1}) {
        SetTextColor(controls_[c], highlight);
    }

    // Initial states; no handler runs for them.
    static_cast<QCheckBox*>(controls_[Control::Check1])->setChecked(true);
    static_cast<QCheckBox*>(controls_[Control::Check3])->setChecked(true);
    static_cast<QCheckBox*>(controls_[Control::Check2])->setChecked(true);
    static_cast<QRadioButton*>(controls_[Control::Option1])->setChecked(true);
    // Makes the three options exclusive. Choosing one also unchecks the previous one, which is why
    // Connect sees two toggled signals for one choice.
    auto* group = new QButtonGroup(this);
    for (Control c : {Control::Option1, Control::Option2, Control::Option3}) {
        group->addButton(static_cast<QRadioButton*>(controls_[c]));
    }
}

// Runs the callback registered for a control. A control without one, or with an empty function,
// does nothing; find is used so that the lookup adds no empty entry to the map.
void Form1Window::Fire(Control control) {
    const auto it = handlers_.click.find(control);
    if (it != handlers_.click.end() && it->second) it->second();
}

// Ties the signals to the callbacks. The callbacks are looked up when a signal arrives, not here,
// so one that is not set is simply skipped.
void Form1Window::Connect() {
    for (const ControlSpec& entry : kControls) {
        const Control c = entry.control;
        QWidget* widget = controls_[c];
        switch (entry.kind) {
            case Kind::Button:
            case Kind::GraphicButton:
                connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this, [this, c] { Fire(c); });
                break;
            case Kind::Check:
                // This signal also comes when code changes the state: SetChecked runs the handler
                // just as a click does, but only if the state really changes.
                connect(static_cast<QCheckBox*>(widget), &QCheckBox::stateChanged, this, [this, c] { Fire(c); });
                break;
            case Kind::Option:
                connect(static_cast<QRadioButton*>(widget), &QRadioButton::toggled, this, [this, c](bool on) {
                    // Changing from Option1 to Option2 sends "off" for the first and "on" for the
                    // second; acting on "on" alone runs one handler per choice.
                    if (on) Fire(c);
                });
                break;
            default:
                break;
        }
    }
    // Both the combo box and its edit field are watched, so Enter is caught whichever of them
    // receives the key.
    combo1_->installEventFilter(this);
    if (combo1_->lineEdit()) combo1_->lineEdit()->installEventFilter(this);
    // Passes on the item's whole text, even where the row is drawn cut. A click and the Enter key
    // share this path.
    const auto list1Click = [this](QListWidgetItem* item) {
        if (item && handlers_.list1Click) handlers_.list1Click(U(item->text()));
    };
    connect(list1_, &QListWidget::itemClicked, this, list1Click);
    connect(list1_, &ExtentListWidget::itemActivatedByKey, this, list1Click);
    connect(list1_, &ExtentListWidget::itemMenuRequested, this, &Form1Window::ShowList1Menu);
    connect(&timer1_, &QTimer::timeout, this, [this] {
        if (handlers_.timer1) handlers_.timer1();
    });
}

// Offers the commands of kList1Menu for one hit and hands the chosen one on with the hit's text.
void Form1Window::ShowList1Menu(QListWidgetItem* item, const QPoint& pos) {
    // Copied before the menu opens: exec runs an event loop of its own, in which the list may be
    // cleared and the item deleted.
    const std::u16string text = U(item->text());
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("List1Menu"));
    std::map<QAction*, List1Command> commands;
    for (const List1MenuEntry& entry : kList1Menu) commands[menu.addAction(Q(entry.caption))] = entry.command;
    // The command runs once the menu is closed.
    const auto chosen = commands.find(menu.exec(pos));
    // A menu closed without a choice gives a null action, which is not in the map, so no command
    // runs.
    if (chosen != commands.end() && handlers_.list1Command) handlers_.list1Command(text, chosen->second);
}

// Takes Return and the keypad's Enter away from the combo box and reports both as 13. Other keys
// and events go on unchanged.
bool Form1Window::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == combo1_ || watched == combo1_->lineEdit()) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (handlers_.combo1KeyDown) handlers_.combo1KeyDown(13);
            return true;  // nothing is inserted into the list
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1Window::closeEvent(QCloseEvent* event) {
    // Unloading goes through the window host; a close request from the
    // window manager is passed on as one, unless the window takes no input
    // (a long operation still works with it).
    event->ignore();
    // SetInputEnabled(false) therefore also blocks closing until input is enabled again.
    if (isEnabled() && handlers_.closeRequested) handlers_.closeRequested();
}

void Form1Window::RunActivation() {
    if (handlers_.activate) handlers_.activate();
}

// Returns null for an unknown control. The callers need no check of their own where they use
// qobject_cast, which gives null for null.
QWidget* Form1Window::control(Control control) const {
    const auto it = controls_.find(control);
    return it == controls_.end() ? nullptr : it->second;
}

// The text of a control, wherever its class keeps it: the edit field of the combo box, a label's
// text, a button's caption (check boxes and options included) or the frame's title. List1 has none
// and gives an empty string.
std::u16string Form1Window::Caption(Control c) const {
    QWidget* widget = control(c);
    if (c == Control::Combo1) return U(combo1_->currentText());
    if (auto* label = qobject_cast<QLabel*>(widget)) return U(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return U(button->text());
    if (auto* frame = qobject_cast<QGroupBox*>(widget)) return U(frame->title());
    return {};
}

// The counterpart of Caption, with the same order of cases. For Combo1 it changes the edit field
// and leaves the history entries alone; for List1 it does nothing.
void Form1Window::SetCaption(Control c, const std::u16string& text) {
    QWidget* widget = control(c);
    if (c == Control::Combo1) {
        combo1_->setEditText(Q(text));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(Q(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(Q(text));
    } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
        frame->setTitle(Q(text));
    }
}

void Form1Window::SetForeColor(Control c, Rgb color) {
    if (QWidget* widget = control(c)) SetTextColor(widget, QColor(color.r, color.g, color.b));
}

// Sets both roles because buttons take their background from Button and labels from Window. Labels
// do not paint one by default, hence the automatic fill.
void Form1Window::SetBackColor(Control c, Rgb color) {
    QWidget* widget = control(c);
    if (!widget) return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Button, QColor(color.r, color.g, color.b));
    palette.setColor(QPalette::Window, QColor(color.r, color.g, color.b));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

bool Form1Window::IsChecked(Control c) const {
    if (auto* button = qobject_cast<QAbstractButton*>(control(c))) return button->isChecked();
    return false;
}

// On a check box or option a real change also runs its handler, see Connect. Controls that are not
// buttons are ignored.
void Form1Window::SetChecked(Control c, bool checked) {
    if (auto* button = qobject_cast<QAbstractButton*>(control(c))) button->setChecked(checked);
}

// The edit field is emptied separately, since it may hold typed text that is no entry of the list.
void Form1Window::ClearHistoryEntries() {
    combo1_->clear();
    combo1_->setEditText(QString());
}

// Finds the place by binary search, which needs the list to be in the collator's order already;
// inserting elsewhere without it would break that. Case is ignored and duplicates are kept. With
// a, c, e and the new item C: mid 1 compares equal, so low becomes 2; mid 2 is greater, so high
// becomes 2; C goes in at 2, after c.
void Form1Window::AddHistoryEntry(const std::u16string& text) {
    // A sorted list: the item goes after every item that sorts before or with it.
    const QString item = Q(text);
    int low = 0, high = combo1_->count();
    while (low < high) {
        const int mid = (low + high) / 2;
        if (collator_.compare(combo1_->itemText(mid), item) <= 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    // Inserting into an empty combo box makes Qt select the new item and overwrite the edit field,
    // so the text typed there is saved and put back.
    const QString edit = combo1_->currentText();
    combo1_->insertItem(low, item);
    combo1_->setEditText(edit);
}

// Waiting lines are moved into the list first so that they are cleared with it; otherwise the
// queued flush would bring old hits back afterwards.
void Form1Window::ClearHits() {
    list1_->flushPending();
    list1_->clear();
}
void Form1Window::AddHit(const std::u16string& text) { list1_->appendLater(Q(text)); }
int Form1Window::HitCount() const { return list1_->countWithPending(); }
// An index without an item gives an empty string.
std::u16string Form1Window::HitText(int index) const {
    QListWidgetItem* item = list1()->item(index);
    return item ? U(item->text()) : std::u16string();
}
int Form1Window::HitListExtent() const { return list1_->extent(); }
void Form1Window::SetHitListExtent(int pixels) { list1_->setExtent(pixels); }

int Form1Window::TextWidthInWindowFont(const std::u16string& text) const {
    // The sum of the characters' advances, as the Windows text measurement
    // gives it (no kerning between characters); advances are looked up once
    // per character, since the search measures every hit.
    qreal width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // Joins a surrogate pair into one code point and steps over its second half: D83D DE00
            // gives 10000 + F400 + 200 = 1F600 (hexadecimal). An unpaired surrogate is measured by
            // itself.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        auto it = advances_.find(c);
        // The cached advances hold for the font that metrics_ was made with; a change of font
        // would have to empty advances_ too.
        if (it == advances_.end()) it = advances_.emplace(c, metrics_.horizontalAdvance(QString::fromUcs4(&c, 1))).first;
        width += it->second;
    }
    // Rounded once at the end, so that fractions are not lost per character: ten characters of 6.4
    // pixels give 64, not 60.
    return static_cast<int>(std::nearbyint(width));
}

void Form1Window::FocusSearchText() { combo1_->setFocus(Qt::OtherFocusReason); }
// Paints at once instead of through the event loop, so a caller that keeps the loop busy can still
// show a changed caption.
void Form1Window::RepaintNow() { repaint(); }
void Form1Window::SetWindowTop() { ApplyTopMost(this, true, false); }
void Form1Window::CancelWindowTop() {
    // Has to be tested before ApplyTopMost, which shows a hidden window and would make the answer
    // always true.
    if (!isVisible()) ignoreFocusActivation_ = true;
    ApplyTopMost(this, false, true);
}

// A running timer is left alone, because start would begin its interval anew: enabling it once a
// second would keep a timer of two seconds from ever firing.
void Form1Window::SetTopMostTimerEnabled(bool enabled) {
    if (!enabled) {
        timer1_.stop();
    } else if (!timer1_.isActive()) {
        timer1_.start();
    }
}

bool Form1Window::TopMostTimerEnabled() const { return timer1_.isActive(); }
void Form1Window::SetInputEnabled(bool enabled) { setEnabled(enabled); }

}  // namespace k738::qt
