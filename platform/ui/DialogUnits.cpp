// The dialog font and the conversion of dialog units to pixels.
#include "platform/ui/detail/DialogUnits.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

#include <cstring>

namespace platform::ui::detail {

namespace {

constexpr char StandInFace[] = "MS Sans Serif";
constexpr int DefaultPointSize = 8;

QString& FamilyStore()
{
    static QString family;
    return family;
}

}

void ChooseDialogFontFamily()
{
    QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (family.isEmpty()) {
        QFont sans;
        sans.setStyleHint(QFont::SansSerif);
        family = QFontInfo(sans).family();
    }
    FamilyStore() = family;
    // Any font asked for by the stand-in's name comes out in the desktop's face.
    QFont::insertSubstitution(QString::fromLatin1(StandInFace), family);
}

const QString& DesktopSansFamily()
{
    return FamilyStore();
}

QFont DialogFont(const DialogTemplate& dialogTemplate)
{
    const char* name = dialogTemplate.FontName;
    QString family
        = !name || !*name || std::strcmp(name, StandInFace) == 0 ? DesktopSansFamily() : QString::fromUtf8(name);
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(dialogTemplate.FontPointSize > 0 ? dialogTemplate.FontPointSize : DefaultPointSize);
    return font;
}

void BaseUnits(const QFont& font, int* baseX, int* baseY)
{
    QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Twice the average width of the 52 letters, then halved with rounding.
    *baseX = (width / 26 + 1) / 2;
    *baseY = metrics.height();
}

int ToPixels(int units, int base, int divisor)
{
    long long product = static_cast<long long>(units) * base;
    // Halves round away from zero, as MulDiv does.
    long long rounded = product >= 0 ? (product + divisor / 2) / divisor : -((-product + divisor / 2) / divisor);
    return static_cast<int>(rounded);
}

}
