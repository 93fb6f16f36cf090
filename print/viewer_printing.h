#pragma once

#include "print/pagination.h"

class QPrinter;
class QTextBrowser;

namespace display {
class FrameViewer;
}

namespace print {

class PageStore;

// The print operations of the viewer. Margins and the page event belong to
// the view that holds the document (the frame viewer's active viewer) and
// stay with it from one page to the next.
PrintMargins printMargins(const QTextBrowser& view);
void setPrintMargins(QTextBrowser& view, const PrintMargins& margins);
// An empty event removes the one set before.
void setPageEvent(QTextBrowser& view, PageEvent event);

// By how many pixels the laid-out page is wider than the viewer's visible page
// area; 0 when it fits. Works on a viewer that has never been shown.
int horizontalOverflow(const display::FrameViewer& viewer);

// Prints pages first to last (from 1) of the view's document; nothing, and no
// job, when the document ends before first. Windows repaint between pages,
// but no input reaches the program until the job is sent. Returns whether a
// job was sent.
bool printPages(QTextBrowser& view, QPrinter& printer, int first, int last);

// Every page, sized for the printer, into the store, with the printer's
// geometry. Between pages all pending events are processed (a key may cancel
// through the page event).
void renderPreviewPages(QTextBrowser& view, QPrinter& printer, PageStore& store);

}  // namespace print
