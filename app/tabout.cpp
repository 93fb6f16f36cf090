/*
 * Lays out a fixed-size modal dialog in its constructor: a picture fills it, and a title and two
 * read-only text boxes lie over it at pixel positions that match its 580 x 383 size. The texts
 * come from the product settings, and the dialog owns every child.
 */
#include "app/tabout.h"

#include <QLabel>
#include <QPlainTextEdit>

#include "app/asset_paths.h"
#include "settings/product_settings.h"

namespace app {

namespace {

// The parent owns the box, so callers may ignore the returned pointer.
QPlainTextEdit* infoBox(QWidget* parent, const QString& name, const QString& text, QRect place) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setPlainText(text);
    box->setReadOnly(true);
    box->setFrameShape(QFrame::NoFrame);
    box->setGeometry(place);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setStyleSheet(QStringLiteral("background: transparent; color: rgb(30,34,80);"));
    box->viewport()->setAutoFillBackground(false);
    box->setAccessibleName(text);
    return box;
}

}  // namespace

TAbout::TAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("关于"));
    // This replaces the whole flag set, so the close button must be named here.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    setFixedSize(580, 383);
    setModal(true);
    const settings::ProductSettings& settings = settings::ProductSettings::instance();

    // Made first: later siblings stack above it.
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(QPixmap(QString(AssetPaths::aboutPicture)));
    picture->setScaledContents(true);
    picture->setGeometry(0, 0, 580, 383);

    auto* title = new QLabel(settings.aboutTitle(), this);
    title->setObjectName(QStringLiteral("Label1"));
    // On the picture's navy band, clear of its logo.
    title->setGeometry(104, 32, 456, 40);
    QFont titleFont(QStringLiteral("黑体"));
    // Pixels, not points, keep the text within the 40-pixel label at any font DPI.
    titleFont.setPixelSize(24);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAttribute(Qt::WA_TranslucentBackground);
    title->setStyleSheet(QStringLiteral("background: transparent; color: white;"));
    title->setAccessibleName(settings.aboutTitle());

    // Both boxes leave 32 pixels at each side (32 + 516 = 548 of 580); the first ends at 230, 30
    // above the second.
    infoBox(this, QStringLiteral("RzMemo1"), settings.aboutInfo(), QRect(32, 110, 516, 120));
    infoBox(this, QStringLiteral("RzMemo2"), settings.aboutContact(), QRect(32, 260, 516, 80));
}

}  // namespace app
