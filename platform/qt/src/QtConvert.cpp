#include "QtConvert.h"

#include <QFontDatabase>
#include <map>

#include "runtime/Text.h"

namespace rt {

QString qtText(std::string_view cp1252) {
    const std::string utf8 = toUtf8(cp1252);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string cp1252Text(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return fromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

std::optional<QColor> qtColour(Colour colour) {
    if (colour == kNoColour) return std::nullopt;
    const auto c = static_cast<std::uint32_t>(colour);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

namespace {

// The face that stands in for a Windows face this system may lack, or the
// face itself when it has no stand-in.
QString standInFace(const QString& face) {
    if (face.compare(u"Arial", Qt::CaseInsensitive) == 0) return QStringLiteral("Liberation Sans");
    if (face.compare(u"MS Sans Serif", Qt::CaseInsensitive) == 0)
        return QStringLiteral("DejaVu Sans");
    return face;
}

}  // namespace

namespace {

// A face is looked up among the installed families alone: asking the font
// database whether it has a family also runs fontconfig's alias matching,
// which costs milliseconds on the first window, and a missing face gets its
// stand-in anyway. Once per face; GUI thread only.
bool hasFamily(const QString& face) {
    static std::map<QString, bool> known;
    const auto it = known.find(face);
    if (it != known.end()) return it->second;
    return known[face] = QFontDatabase::families().contains(face, Qt::CaseInsensitive);
}

}  // namespace

QFont qtFont(const Font& font, const QFont& base, const std::function<void(const QString&)>& warn) {
    if (font.face.empty() && font.points <= 0) return base;
    QFont f = base;
    if (!font.face.empty()) {
        const QString face = qtText(font.face);
        const QString standIn = standInFace(face);
        if (hasFamily(face)) {
            f.setFamilies({face});
        } else if (standIn != face && hasFamily(standIn)) {
            f.setFamilies({standIn});
        } else {
            if (warn)
                warn(standIn != face
                         ? QStringLiteral("font \"%1\" and its stand-in \"%2\" are missing")
                               .arg(face, standIn)
                         : QStringLiteral("font \"%1\" is missing").arg(face));
            f.setFamilies({face});
        }
    }
    if (font.points > 0) f.setPointSize(font.points);
    f.setBold(font.bold);
    return f;
}

}  // namespace rt
