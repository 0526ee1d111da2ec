/*
 * Loads the program's pictures from the embedded resources under one root, registering the
 * resource bundle once on first use. Plain images come straight from load, which logs the name and
 * returns a null image when a file cannot be read. Icons are built from a 1x file and an optional
 * 2x file with device pixel ratio 2; keyed ones have their magenta pixels made transparent. Icons
 * built by name go through one process-wide cache keyed by stem. The document icons are cut from a
 * strip of fixed-size blocks and built once into a static list, and key lookups accept only names
 * in the fixed toolbar and editor key lists.
 */
#include "appearance/pictures.h"

#include <QHash>
#include <QPixmap>

#include "appearance/logging.h"

// Q_INIT_RESOURCE names a global function, so it is called outside the namespace.
static void initFoliaResources() {
    Q_INIT_RESOURCE(folia);
}

namespace folia {

namespace {

// Every picture path is relative to this resource root; load prepends it to the name it is given.
const QString kRoot = QStringLiteral(":/folia/pictures/");

void ensureResources() {
    // The static initialiser runs the registration exactly once per process, on the first picture
    // load, as C++ guarantees for a function-local static.
    static const bool done = [] {
        initFoliaResources();
        return true;
    }();
    Q_UNUSED(done);
}

QImage load(const QString& name) {
    ensureResources();
    QImage image(kRoot + name);
    // A missing or unreadable resource gives a null image rather than an error, so every caller
    // checks isNull.
    if (image.isNull()) qCWarning(lcAppearance) << "picture not read:" << name;
    return image;
}

// A 16 x 16 icon from its keyed 1x picture and 2x twin.
QIcon keyedIcon(const QString& stem) {
    QIcon icon;
    const QImage one = load(stem + QStringLiteral(".png"));
    // Without the 1x picture the icon stays empty, even when a 2x file exists.
    if (one.isNull()) return icon;
    icon.addPixmap(QPixmap::fromImage(keyOutMagenta(one)));
    QImage two = load(stem + QStringLiteral("@2x.png"));
    if (!two.isNull()) {
        two = keyOutMagenta(two);
        // Ratio 2 lets Qt use this pixmap on high-density screens at the same logical size as the
        // 1x one.
        two.setDevicePixelRatio(2.0);
        icon.addPixmap(QPixmap::fromImage(two));
    }
    return icon;
}

// A picture with an alpha channel and its 2x twin.
QIcon alphaIcon(const QString& stem) {
    QIcon icon;
    const QImage one = load(stem + QStringLiteral(".png"));
    if (one.isNull()) return icon;
    // Unlike keyedIcon, nothing is keyed here: transparency comes from the file's own alpha
    // channel.
    icon.addPixmap(QPixmap::fromImage(one));
    QImage two = load(stem + QStringLiteral("@2x.png"));
    if (!two.isNull()) {
        two.setDevicePixelRatio(2.0);
        icon.addPixmap(QPixmap::fromImage(two));
    }
    return icon;
}

const QStringList& toolbarKeyList() {
    static const QStringList keys{QStringLiteral("NEW"),          QStringLiteral("OPEN"),
                                  QStringLiteral("BACKUP"),       QStringLiteral("ADD_GROUP"),
                                  QStringLiteral("DELETE_GROUP"), QStringLiteral("ADD_NOTE"),
                                  QStringLiteral("EDIT_NOTE"),    QStringLiteral("DEL_NOTE")};
    return keys;
}

const QStringList& editorKeyList() {
    static const QStringList keys{
        QStringLiteral("M_NEW"),    QStringLiteral("M_OPEN"),      QStringLiteral("M_CUT"),
        QStringLiteral("M_CPY"),    QStringLiteral("M_PASTE"),     QStringLiteral("M_BOLD"),
        QStringLiteral("M_ITALIC"), QStringLiteral("M_UNDERLINE"), QStringLiteral("M_COL"),
        QStringLiteral("M_LEFT"),   QStringLiteral("M_CENTER"),    QStringLiteral("M_RIGHT"),
        QStringLiteral("M_BULLET"), QStringLiteral("M_IMAGE"),     QStringLiteral("M_DATE")};
    return keys;
}

// Icons are built once per run and shared; QIcon copies are cheap.
QIcon cached(const QString& id, QIcon (*make)(const QString&), const QString& stem) {
    // Unlocked and never emptied. A failed load caches the empty icon too, so a missing file is
    // not looked up again.
    static QHash<QString, QIcon> cache;
    auto it = cache.constFind(id);
    if (it != cache.constEnd()) return *it;
    QIcon icon = make(stem);
    cache.insert(id, icon);
    return icon;
}

}  // namespace

QImage keyOutMagenta(const QImage& image) {
    if (image.isNull()) return image;
    // The conversion guarantees one 32-bit QRgb per pixel in each scan line, which the
    // reinterpret_cast below relies on.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // Alpha is forced to opaque before the comparison, so #FF00FF matches whatever alpha it
        // was stored with: 0x00FF00FF | 0xFF000000 gives 0xFFFF00FF, the key. A match becomes 0,
        // which is fully transparent.
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] | 0xFF000000u) == kTransparentKey) line[x] = 0;
    }
    return out;
}

void appendDocumentIcons(QList<QIcon>& icons) {
    // Each 16 x 16 block of the strip is copied out as it is and keyed on magenta.
    const QImage one = pictures::iconStrip(1);
    const QImage two = pictures::iconStrip(2);
    // Block i starts at x = 16 * i in the 1x strip and at x = 32 * i in the 2x strip; block 3
    // starts at 48 and 96.
    for (int i = 0; i < 24; ++i) {
        QIcon icon;
        // A missing strip leaves its scale out. If both strips are missing, each of the 24 entries
        // is a null icon, so the indices still line up.
        if (!one.isNull())
            icon.addPixmap(QPixmap::fromImage(keyOutMagenta(one.copy(16 * i, 0, 16, 16))));
        if (!two.isNull()) {
            QImage block = keyOutMagenta(two.copy(32 * i, 0, 32, 32));
            block.setDevicePixelRatio(2.0);
            icon.addPixmap(QPixmap::fromImage(block));
        }
        icons.append(icon);
    }
}

namespace pictures {

QImage iconStrip(int scale) {
    return load(scale == 2 ? QStringLiteral("icons@2x.png") : QStringLiteral("icons.png"));
}

QList<QIcon> documentIcons() {
    // Built on the first call; each later call returns a copy of the same list.
    static const QList<QIcon> icons = [] {
        QList<QIcon> list;
        appendDocumentIcons(list);
        return list;
    }();
    return icons;
}

QIcon documentIcon(int n) {
    const QList<QIcon> icons = documentIcons();
    // n is 1-based: n = 1 gives icons[0] and n = 24 gives icons[23], while 0 or 25 give a null
    // icon.
    return n >= 1 && n <= icons.size() ? icons[n - 1] : QIcon();
}

QIcon treeImage(int n) {
    static const char* const names[] = {"database", "folder", "folder-open"};
    if (n < 1 || n > 3) return {};
    // For n = 2 the stem is "tree/folder", which serves as both the cache id and the resource
    // stem.
    const QString stem = QStringLiteral("tree/") + QLatin1String(names[n - 1]);
    return cached(stem, keyedIcon, stem);
}

QIcon toolbarIcon(const QString& key) {
    // An unknown key returns a null icon without touching the resources or the cache.
    if (!toolbarKeyList().contains(key)) return {};
    const QString stem = QStringLiteral("toolbar/") + key;
    return cached(stem, keyedIcon, stem);
}

QStringList toolbarKeys() {
    return toolbarKeyList();
}

QIcon editorIcon(const QString& key) {
    if (!editorKeyList().contains(key)) return {};
    const QString stem = QStringLiteral("editor/") + key;
    return cached(stem, keyedIcon, stem);
}

QIcon editorImage(int n) {
    // n indexes the key list from 1, so n = 6 gives the icon for M_BOLD.
    return n >= 1 && n <= editorKeyList().size() ? editorIcon(editorKeyList()[n - 1]) : QIcon();
}

QStringList editorKeys() {
    return editorKeyList();
}

QList<QIcon> editorImages() {
    QList<QIcon> images;
    for (int n = 1; n <= editorKeyList().size(); ++n) images << editorImage(n);
    return images;
}

QImage sortArrowImage(int order) {
    // Any order other than 1 selects sort0.
    return load(order == 1 ? QStringLiteral("sort1.png") : QStringLiteral("sort0.png"));
}

QIcon sortArrow(int order) {
    const QString stem = order == 1 ? QStringLiteral("sort1") : QStringLiteral("sort0");
    return cached(stem, keyedIcon, stem);
}

QIcon infoImage() {
    return cached(QStringLiteral("info"), alphaIcon, QStringLiteral("info"));
}

QIcon lockImage() {
    return cached(QStringLiteral("lock"), alphaIcon, QStringLiteral("lock"));
}

QIcon moveImage() {
    return cached(QStringLiteral("move"), alphaIcon, QStringLiteral("move"));
}

QIcon editorWindowIcon() {
    return cached(QStringLiteral("editor-window"), alphaIcon, QStringLiteral("editor-window"));
}

QIcon programIcon() {
    static const QIcon icon = [] {
        QIcon result;
        // Only the sizes whose files load are added; these pictures are not keyed.
        for (int px : {16, 24, 32, 48, 64, 128, 256}) {
            const QImage image = load(QStringLiteral("program/folia-%1.png").arg(px));
            if (!image.isNull()) result.addPixmap(QPixmap::fromImage(image));
        }
        return result;
    }();
    return icon;
}

QImage barTexture(int n) {
    // Any n other than 2 selects texture1, and gripImage below picks its file the same way.
    return load(n == 2 ? QStringLiteral("texture2.png") : QStringLiteral("texture1.png"));
}

QImage menuPicture() {
    return load(QStringLiteral("menu.png"));
}

QImage gripImage(int n) {
    return load(n == 2 ? QStringLiteral("grip2.png") : QStringLiteral("grip1.png"));
}

}  // namespace pictures
}  // namespace folia
