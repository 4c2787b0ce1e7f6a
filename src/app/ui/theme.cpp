/*
 * Sets the application's look in one pass: apply() writes the theme colours into the palette,
 * loads bundled fonts for the default family and installs the style sheet. The style sheet keys
 * its rules on object names and on the dynamic properties card, role, chip and tile, which widgets
 * set on themselves. Its colours are filled in from the namespace constants. loadFonts searches
 * font folders and hands the first family found to apply, which puts two Khmer system families
 * behind it.
 */
#include "app/ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPalette>
#include <QProcessEnvironment>

namespace MivoTheme {

QString loadFonts() {
    // The fonts folder beside the executable is the fallback; MIVO_FONT_DIR, when set, is searched
    // first.
    QStringList dirs{QCoreApplication::applicationDirPath() + QStringLiteral("/fonts")};
    const QString extra =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("MIVO_FONT_DIR"));
    if (!extra.isEmpty())
        dirs.prepend(extra);
    QString family;
    for (const QString& dir : dirs) {
        const QStringList files =
            QDir(dir).entryList({QStringLiteral("*.woff2"), QStringLiteral("*.ttf")});
        for (const QString& file : files) {
            // Every matching file in a folder is registered, but only the first one that yields a
            // family decides the result. A failed load returns a negative id and is skipped.
            const int id = QFontDatabase::addApplicationFont(dir + QLatin1Char('/') + file);
            if (id >= 0 && family.isEmpty() &&
                !QFontDatabase::applicationFontFamilies(id).isEmpty())
                family = QFontDatabase::applicationFontFamilies(id).front();
        }
        // A folder that gave a family ends the search, so later folders are never registered. If
        // no folder yields a family, the returned string is empty.
        if (!family.isEmpty())
            break;
    }
    return family;
}

QString styleSheet() {
    // %1 is surface, %2 ink, %3 the card radius and %4 primary. The single multi-argument arg()
    // call fills every occurrence of each placeholder.
    const QString ink = MivoTheme::ink.name();
    // Qt draws square corners when the radius is over half the height: the minimum
    // heights keep the rounded ends for the shorter Latin line as well.
    return QStringLiteral(
               "QWidget#title_bar { background: %1; border: none; }"
               "QLabel#title_text { color: %2; font-size: 20px; }"
               "QFrame[card=\"true\"] { background: #FFFFFF; border: 1px solid rgba(26,20,16,26);"
               " border-radius: %3px; }"
               "QPushButton[role=\"main\"] { background: %4; color: #FFFFFF; border-radius: 18px;"
               " padding: 8px 18px; min-height: 20px; }"
               "QPushButton[role=\"main\"]:disabled { background: rgba(26,20,16,31);"
               " color: rgba(26,20,16,97); }"
               "QPushButton[role=\"tonal\"] { background: #F3DCD8; color: %2; border-radius: 18px;"
               " padding: 8px 18px; min-height: 20px; }"
               "QPushButton[role=\"outlined\"] { background: transparent; color: %4;"
               " border: 1px solid rgba(26,20,16,64); border-radius: 18px; padding: 8px 18px;"
               " min-height: 20px; }"
               "QPushButton[role=\"text\"] { background: transparent; color: %4; border: none;"
               " padding: 6px 10px; }"
               "QPushButton[role]:disabled { color: rgba(26,20,16,97); }"
               "QPushButton[chip=\"true\"] { background: #FFFFFF; color: %2; border-radius: 14px;"
               " border: 1px solid rgba(26,20,16,40); padding: 6px 12px; min-height: 18px; }"
               "QPushButton[chip=\"true\"]:checked { background: %4; color: #FFFFFF; border: none; "
               "}"
               "QPushButton[tile=\"true\"] { background: #FFFFFF; border: 1px solid "
               "rgba(26,20,16,26);"
               " border-radius: %3px; }"
               "QPushButton[tile=\"true\"]:hover, QPushButton[tile=\"true\"]:focus {"
               " border: 1px solid %4; }"
               "QLineEdit { padding: 6px 8px; }")
        .arg(MivoTheme::surface.name(), ink, QString::number(cardRadius), primary.name());
}

void apply(QApplication& app) {
    // The palette colours every widget that no style sheet rule styles.
    QPalette p = app.palette();
    p.setColor(QPalette::Window, surface);
    p.setColor(QPalette::WindowText, ink);
    p.setColor(QPalette::Base, card);
    p.setColor(QPalette::AlternateBase, surface);
    p.setColor(QPalette::Text, ink);
    p.setColor(QPalette::Button, surface);
    p.setColor(QPalette::ButtonText, ink);
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, onPrimary);
    p.setColor(QPalette::Link, primary);
    p.setColor(QPalette::ToolTipBase, card);
    p.setColor(QPalette::ToolTipText, ink);
    app.setPalette(p);

    QFont font = app.font();
    const QString family = loadFonts();
    QStringList families;
    if (!family.isEmpty())
        families << family;
    // The two Khmer system families are always appended, so text falls back to them when no face
    // was loaded or the loaded face lacks a glyph.
    families << QStringLiteral("Khmer OS") << QStringLiteral("Khmer OS System");
    font.setFamilies(families);
    app.setFont(font);
    app.setStyleSheet(styleSheet());
}

} // namespace MivoTheme
