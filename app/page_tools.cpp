#include "app/page_tools.h"

#include <QAction>
#include <QBoxLayout>
#include <QWidget>

#include "app/glyph_status.h"
#include "display/find_bar.h"
#include "display/frame_viewer.h"
#include "display/text_size.h"

namespace app {

using display::TextSize;

namespace {

// What the notes pane says after a change of the text size.
QString textSizeNote(int percent) { return QStringLiteral("文字大小 %1 %").arg(percent); }

}  // namespace

PageTools::PageTools(QWidget& window, display::FrameViewer& viewer, QBoxLayout& pageArea,
                     GlyphStatus& notes)
    : QObject(&window), m_viewer(viewer), m_notes(notes), m_findBar(new display::FindBar(viewer)) {
    const int at = pageArea.indexOf(&viewer);
    pageArea.insertWidget(at < 0 ? pageArea.count() : at + 1, m_findBar);

    connect(addAction(window, Qt::WindowShortcut, {QKeySequence(Qt::CTRL | Qt::Key_F)}),
            &QAction::triggered, m_findBar, &display::FindBar::open);

    // The size keys belong to the page and its bar: elsewhere Ctrl with + and
    // - stay the keys they were (the contents tree opens and closes a node).
    QWidget& page = *pageArea.parentWidget();
    const auto sizeKey = [this, &page](const QList<QKeySequence>& keys, auto size) {
        connect(addAction(page, Qt::WidgetWithChildrenShortcut, keys), &QAction::triggered, this,
                [this, size] { m_viewer.setTextSize(size(m_viewer.textSize())); });
    };
    sizeKey({QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)},
            [](int percent) { return TextSize::step(percent, 1); });
    sizeKey({QKeySequence(Qt::CTRL | Qt::Key_Minus)},
            [](int percent) { return TextSize::step(percent, -1); });
    sizeKey({QKeySequence(Qt::CTRL | Qt::Key_0)}, [](int) { return TextSize::kBookSize; });

    m_noteTimer.setSingleShot(true);
    m_noteTimer.setInterval(kNoteMs);
    connect(&m_noteTimer, &QTimer::timeout, this, [this] { m_notes.setCaption(m_restingCaption); });
    connect(&viewer, &display::FrameViewer::textSizeChanged, this,
            [this](int percent) { showNote(textSizeNote(percent)); });
}

QAction* PageTools::addAction(QWidget& owner, Qt::ShortcutContext context,
                              const QList<QKeySequence>& keys) {
    auto* action = new QAction(&owner);
    action->setShortcuts(keys);
    action->setShortcutContext(context);
    owner.addAction(action);
    return action;
}

void PageTools::showNote(const QString& note) {
    // The pane's own caption comes back when the note has been seen.
    if (!m_noteTimer.isActive()) m_restingCaption = m_notes.caption();
    m_notes.setCaption(note);
    m_noteTimer.start();
}

}  // namespace app
