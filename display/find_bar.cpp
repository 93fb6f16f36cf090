#include "display/find_bar.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>

#include "display/frame_viewer.h"

namespace display {

namespace {

// The box's colours when the page holds no match, as other readers show it.
const QString kNotFoundSheet =
    QStringLiteral("QLineEdit { background-color: #ff6666; color: white; }");

// What the note says when a step went round the page.
const QString kWrappedAtEndNote = QStringLiteral("已到达页面底部，从顶部继续查找");
const QString kWrappedAtTopNote = QStringLiteral("已到达页面顶部，从底部继续查找");

QToolButton* toolButton(QWidget* parent, const char* name, const QString& accessibleName,
                        const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(accessibleName);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

FindBar::FindBar(FrameViewer& viewer, QWidget* parent)
    : QWidget(parent),
      m_viewer(viewer),
      m_text(new QLineEdit(this)),
      m_previous(toolButton(this, "FindPrevious", QStringLiteral("上一个"),
                            QStringLiteral("查找上一个（Shift+F3）"))),
      m_next(toolButton(this, "FindNext", QStringLiteral("下一个"),
                        QStringLiteral("查找下一个（F3）"))),
      m_matchCase(new QCheckBox(QStringLiteral("区分大小写"), this)),
      m_count(new QLabel(this)),
      m_note(new QLabel(this)),
      m_close(toolButton(this, "FindClose", QStringLiteral("关闭查找栏"),
                         QStringLiteral("关闭（Esc）"))),
      m_escape(new QAction(this)) {
    setObjectName(QStringLiteral("FindBar"));
    setAccessibleName(QStringLiteral("页内查找"));
    m_text->setObjectName(QStringLiteral("FindText"));
    m_text->setAccessibleName(QStringLiteral("查找"));
    m_text->setPlaceholderText(QStringLiteral("在本页中查找"));
    m_text->setMinimumWidth(220);
    m_text->installEventFilter(this);
    m_previous->setArrowType(Qt::UpArrow);
    m_next->setArrowType(Qt::DownArrow);
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_matchCase->setObjectName(QStringLiteral("FindMatchCase"));
    m_matchCase->setAccessibleName(QStringLiteral("区分大小写"));
    m_count->setObjectName(QStringLiteral("FindCount"));
    m_count->setMinimumWidth(
        m_count->fontMetrics().horizontalAdvance(QStringLiteral("0000 / 0000")));
    m_note->setObjectName(QStringLiteral("FindNote"));
    // The note takes the room left and asks for none: a long one would
    // otherwise have the layout squeeze the box under the buttons beside it
    // in a narrow window.
    m_note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    layout->addWidget(m_text);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_matchCase);
    layout->addWidget(m_count);
    layout->addWidget(m_note, 1);
    layout->addWidget(m_close);

    // F3 goes on wherever the focus is in the window while the bar shows; a
    // hidden bar's keys are no keys at all.
    auto* next = new QAction(this);
    next->setShortcut(QKeySequence(Qt::Key_F3));
    next->setShortcutContext(Qt::WindowShortcut);
    connect(next, &QAction::triggered, this, &FindBar::findNext);
    auto* previous = new QAction(this);
    previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    previous->setShortcutContext(Qt::WindowShortcut);
    connect(previous, &QAction::triggered, this, &FindBar::findPrevious);
    addActions({next, previous});
    // Esc closes from the bar and from the page, and only while the bar shows.
    m_escape->setShortcut(QKeySequence(Qt::Key_Escape));
    m_escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_escape->setEnabled(false);
    connect(m_escape, &QAction::triggered, this, &FindBar::closeBar);
    addAction(m_escape);
    m_viewer.addAction(m_escape);

    connect(m_text, &QLineEdit::textChanged, this, &FindBar::search);
    connect(m_matchCase, &QCheckBox::toggled, this, &FindBar::search);
    connect(m_previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(m_next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(m_close, &QToolButton::clicked, this, &FindBar::closeBar);
    connect(&m_viewer, &FrameViewer::pageChanged, this, &FindBar::dropMarks);
    hide();
}

void FindBar::open() {
    show();
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
    if (!m_searched && !m_text->text().isEmpty()) search();
}

void FindBar::closeBar() {
    hide();
    m_viewer.setFocus(Qt::OtherFocusReason);
}

void FindBar::showEvent(QShowEvent* event) {
    m_escape->setEnabled(true);
    QWidget::showEvent(event);
}

void FindBar::hideEvent(QHideEvent* event) {
    // Only the bar's own hiding ends the finding; a window minimised keeps it.
    if (isHidden()) {
        m_escape->setEnabled(false);
        m_viewer.showFindMarks({}, -1);
        dropMarks();
    }
    QWidget::hideEvent(event);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            step(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::findNext() { step(true); }

void FindBar::findPrevious() { step(false); }

void FindBar::search() {
    m_note->clear();
    const QTextBrowser* view = m_viewer.activeViewer();
    if (m_text->text().isEmpty() || !view) {
        m_viewer.showFindMarks({}, -1);
        dropMarks();
        return;
    }
    // The reader's place decides the first match shown, not the page's top.
    m_finder.search(*view->document(), m_text->text(),
                    m_matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive,
                    m_viewer.firstShownPosition());
    m_searched = true;
    showResult();
}

void FindBar::step(bool forward) {
    if (m_text->text().isEmpty()) return;
    if (!m_searched) {
        // A new page since: found afresh, from the place in sight.
        search();
        if (forward || m_finder.count() == 0) return;
    }
    const bool wrapped = forward ? m_finder.next() : m_finder.previous();
    if (m_finder.count() > 0)
        m_note->setText(wrapped ? (forward ? kWrappedAtEndNote : kWrappedAtTopNote) : QString());
    showResult();
}

void FindBar::showResult() {
    const int count = m_finder.count();
    const QString text =
        QStringLiteral("%1 / %2").arg(count == 0 ? 0 : m_finder.current() + 1).arg(count);
    setNotFound(count == 0);
    // Without a match nothing moves.
    m_viewer.showFindMarks(m_finder.matches(), m_finder.current());
    m_count->setText(text);
    // Said to a screen reader with the box it is in, and as the count's own
    // name, each time it changes.
    m_count->setAccessibleName(text);
    m_text->setAccessibleDescription(text);
}

void FindBar::setNotFound(bool notFound) {
    // A new sheet on the box polishes it again, which costs a page load a
    // good part of its time when every load clears the marks.
    if (m_text->property("notFound").toBool() == notFound) return;
    m_text->setProperty("notFound", notFound);
    m_text->setStyleSheet(notFound ? kNotFoundSheet : QString());
}

void FindBar::dropMarks() {
    m_finder.clear();
    m_searched = false;
    m_count->clear();
    m_count->setAccessibleName(QString());
    m_text->setAccessibleDescription(QString());
    m_note->clear();
    setNotFound(false);
}

}  // namespace display
