// A QR code drawn from its text with libqrencode: error correction M, a quiet zone
// of four modules, dark modules on white whatever the theme, each module at least
// 3 device-independent pixels and as large as the box allows, in whole device
// pixels. UI thread only.
#pragma once

#include <QImage>
#include <QWidget>

#include <vector>

namespace platform::ui::detail {

class QrCodeView final : public QWidget {
public:
    static constexpr int QuietZone = 4; // Modules of white around the symbol.
    static constexpr int MinimumModule = 3; // Device-independent pixels.

    explicit QrCodeView(QWidget* parent);

    // The text encoded, as last set; empty while no code is shown.
    const QString& Text() const { return text_; }
    // Encodes and shows the text; an empty text, or one that cannot be encoded,
    // shows no code.
    void Show(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The symbol with its quiet zone at the module size that fits this box and
    // screen, in device pixels.
    QImage Render(qreal ratio) const;
    void GrowToFit();

    QString text_;
    int modules_ = 0; // Modules along one side of the symbol, quiet zone not counted.
    std::vector<bool> dark_; // Row by row.
};

}
