// The QR code view: libqrencode makes the modules; they are painted into an image
// of whole device pixels, so that a phone's camera sees sharp, equal squares.
#include "platform/ui/detail/QrCodeView.h"

#include <QPainter>

#include <qrencode.h>

#include <algorithm>
#include <cmath>

namespace platform::ui::detail {

QrCodeView::QrCodeView(QWidget* parent)
    : QWidget(parent)
{
}

void QrCodeView::Show(const QString& text)
{
    if (text == text_)
        return;
    text_.clear();
    modules_ = 0;
    dark_.clear();
    const QByteArray bytes = text.toUtf8();
    // Version 0: the smallest symbol that holds the text; 8-bit mode, letter case kept.
    QRcode* code = text.isEmpty() ? nullptr : QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (code) {
        text_ = text;
        modules_ = code->width;
        dark_.resize(static_cast<std::size_t>(modules_) * static_cast<std::size_t>(modules_));
        for (std::size_t index = 0; index < dark_.size(); ++index)
            dark_[index] = (code->data[index] & 1) != 0; // Bit 0 of each byte: dark.
        QRcode_free(code);
        GrowToFit();
    }
    setAccessibleName(text_);
    update();
}

void QrCodeView::GrowToFit()
{
    // A box that a small font made too small for modules of 3 pixels grows about
    // its centre: a code too small to read helps nobody.
    const qreal ratio = devicePixelRatioF();
    const int smallest = static_cast<int>(std::ceil(MinimumModule * ratio));
    const int needed = static_cast<int>(std::ceil((modules_ + 2 * QuietZone) * smallest / ratio));
    if (width() >= needed && height() >= needed)
        return;
    const QPoint centre = geometry().center();
    const QSize size(std::max(width(), needed), std::max(height(), needed));
    setGeometry(QRect(QPoint(centre.x() - size.width() / 2, centre.y() - size.height() / 2), size));
}

QImage QrCodeView::Render(qreal ratio) const
{
    const int total = modules_ + 2 * QuietZone;
    const int side = static_cast<int>(std::floor(std::min(width(), height()) * ratio));
    const int module = std::max(static_cast<int>(std::ceil(MinimumModule * ratio)), side / total);
    QImage image(total * module, total * module, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < modules_; ++y) {
        for (int x = 0; x < modules_; ++x) {
            if (dark_[static_cast<std::size_t>(y * modules_ + x)])
                painter.fillRect((x + QuietZone) * module, (y + QuietZone) * module, module, module, Qt::black);
        }
    }
    painter.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

void QrCodeView::paintEvent(QPaintEvent*)
{
    if (dark_.empty())
        return;
    const qreal ratio = devicePixelRatioF();
    const QImage image = Render(ratio);
    // Centred, on a whole device pixel, so that no module is smeared over two.
    const QSizeF shown = image.deviceIndependentSize();
    const qreal x = std::round((width() - shown.width()) / 2 * ratio) / ratio;
    const qreal y = std::round((height() - shown.height()) / 2 * ratio) / ratio;
    QPainter painter(this);
    painter.drawImage(QPointF(x, y), image);
}

}
