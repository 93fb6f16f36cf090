#pragma once

#include <QFrame>
#include <QPixmap>
#include <QString>

namespace app {

// A status pane with a small image followed by a caption.
class GlyphStatus : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QPixmap glyph READ glyph WRITE setGlyph)
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    explicit GlyphStatus(QWidget* parent = nullptr);

    QPixmap glyph() const { return m_glyph; }
    void setGlyph(const QPixmap& glyph);
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);

    // Where the glyph and the caption are drawn.
    QRect glyphRect() const;
    QRect captionRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_glyph;
    QString m_caption;
};

}  // namespace app
