/*
 * Exercises the shop screen and the add-item form over one seeded business, b_1. Items are added
 * through the state directly or through the form, whose photo box opens a real file dialog that
 * the rig finds among top-level widgets and accepts. Orders land in the state's booking and push a
 * screen, takedowns and complaints land in its reports, and the last test checks that a hundred
 * cards with equal photo bytes share one decoded preview.
 */
#include "market/shop_photo.h"
#include "market/ui/add_item_screen.h"
#include "market/ui/photo_thumb.h"
#include "market/ui/shop_screen.h"
#include "screens/screen_rig.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <set>

namespace {

struct ShopRig : ScreenRig {
    ShopRig() {
        state.locale = QStringLiteral("en");
        // The only business; b_9 gets the not-found page and the add-item form targets b_1.
        BusinessListing b;
        b.id = QStringLiteral("b_1");
        b.kind = QStringLiteral("shop");
        b.name = QStringLiteral("Sok's Market");
        b.sellerName = QStringLiteral("Sok");
        b.sellerPhone = QStringLiteral("012 345 678");
        state.businesses = {b};
    }
    // A tiny valid PNG, 4 by 3 pixels, for tests that need real picture bytes.
    static QByteArray png() {
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "PNG");
        return bytes;
    }
    ShopScreen* openShop(const QString& id) {
        auto* screen = new ShopScreen(state, id, nav);
        nav->push(screen);
        window.show();
        return screen;
    }
    AddItemScreen* openAddItem() {
        auto* screen = new AddItemScreen(state, QStringLiteral("b_1"), nav);
        nav->push(screen);
        window.show();
        return screen;
    }
    // Taps the photo box and picks `file` in the dialog it opens.
    void pickPhoto(const QString& file) {
        // The click must return while the dialog is still open, or the search below could not find
        // it; the last visible file dialog found wins.
        click("item_photo");
        QFileDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                dialog = d;
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(file);
        // QFileDialog declares its accept override protected, so it is called through QDialog's
        // public accept, which still dispatches to the override.
        static_cast<QDialog*>(dialog)->accept();
        // Lets the form handle the accepted file before the caller checks it.
        QCoreApplication::processEvents();
    }
    QString title() const { return textOf("title_text"); }
};

} // namespace

TEST(ShopScreens, AShopThatIsNotThereIsOnlyItsTitle) {
    ShopRig rig;
    rig.openShop(QStringLiteral("b_9"));
    EXPECT_EQ(rig.title(), QStringLiteral("Shop"));
    EXPECT_FALSE(rig.shown("add_item"));
    EXPECT_FALSE(rig.shown("shop_chat"));
}

TEST(ShopScreens, TheBuyBoxOrdersAQuantityAndRemovingTheLastItemEmptiesTheShop) {
    ShopRig rig;
    // addItem is expected to return a false value for this valid item, which becomes item_1 at
    // $1.25.
    ASSERT_FALSE(rig.state.addItem(QStringLiteral("b_1"), QStringLiteral("ភួយ"), rig.png(), 1.25));
    rig.openShop(QStringLiteral("b_1"));
    EXPECT_EQ(rig.title(), QStringLiteral("Sok's Market"));
    EXPECT_EQ(rig.textOf("shop_seller"), QStringLiteral("Sok · 012 345 678"));
    EXPECT_EQ(rig.find("shop_chat")->toolTip(), QStringLiteral("Chat"));
    QWidget* card = rig.find("item_item_1");
    ASSERT_TRUE(card);
    // A quantity in Khmer digits, read as 3.
    card->findChild<QLineEdit*>(QStringLiteral("qty_field"))->setText(QStringLiteral("៣"));
    // A redraw of the shop keeps the quantity.
    rig.state.notifyListeners();
    auto* order = rig.find<QPushButton>("order_item_1");
    // 1.25 times 3 is 3.75.
    EXPECT_EQ(order->text(), QStringLiteral("Order · $3.75"));
    order->click();
    ASSERT_EQ(rig.nav->depth(), 3);
    ASSERT_TRUE(rig.state.booking);
    EXPECT_EQ(rig.state.booking->kind, BookKind::goods);
    // The title is the description times the quantity, the detail the item id and count.
    EXPECT_EQ(rig.state.booking->title, QStringLiteral("ភួយ × 3"));
    EXPECT_EQ(rig.state.booking->detail, QStringLiteral("item_1 x3"));
    EXPECT_DOUBLE_EQ(rig.state.booking->amountUsd, 3.75);
    rig.nav->pop();

    EXPECT_FALSE(rig.shown("no_items"));
    // Taking down the only item removes its card, shows the empty message and a snack, and files
    // one takedown report.
    rig.click("takedown_item_1");
    EXPECT_FALSE(rig.find("item_item_1"));
    EXPECT_TRUE(rig.shown("no_items"));
    EXPECT_EQ(rig.textOf("no_items"), QStringLiteral("No items yet."));
    EXPECT_EQ(rig.textOf("snack"), QStringLiteral("The item was removed."));
    ASSERT_EQ(rig.state.reports.size(), 1u);
    EXPECT_EQ(rig.state.reports[0].kind, QStringLiteral("takedown"));
}

TEST(ShopScreens, AddItemRefusesWhatIsNotAPictureWithTheFormsWords) {
    ShopRig rig;
    rig.openAddItem();
    // A file with a picture extension but text content.
    QFile notImage(rig.dir.filePath(QStringLiteral("menu.png")));
    ASSERT_TRUE(notImage.open(QIODevice::WriteOnly));
    notImage.write("this is a menu, not a picture");
    notImage.close();
    rig.pickPhoto(notImage.fileName());
    EXPECT_TRUE(rig.shown("item_error"));
    EXPECT_EQ(rig.textOf("item_error"),
              QStringLiteral("Add a photo, a short description, and a price."));
    // The error relabels with the locale; the second toggle restores English for the checks below.
    rig.state.toggleLocale();
    EXPECT_EQ(rig.textOf("item_error"), QStringLiteral("បន្ថែមរូប ការពិពណ៌នាខ្លី និងតម្លៃ។"));
    rig.state.toggleLocale();

    // With description and price but no accepted photo, saving still fails and stores nothing.
    rig.find<QLineEdit>("item_description")->setText(QStringLiteral("Blanket"));
    rig.find<QLineEdit>("item_price")->setText(QStringLiteral("4.50"));
    rig.click("save_item");
    EXPECT_EQ(rig.textOf("item_error"),
              QStringLiteral("Add a photo, a short description, and a price."));
    EXPECT_TRUE(rig.state.items.empty());
}

TEST(ShopScreens, AddItemSavesOneOrManyWithTheirPhoto) {
    ShopRig rig;
    QFile picture(rig.dir.filePath(QStringLiteral("blanket.png")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write(rig.png());
    picture.close();

    rig.openAddItem();
    rig.pickPhoto(picture.fileName());
    EXPECT_FALSE(rig.shown("item_error"));
    EXPECT_TRUE(rig.find<QPushButton>("item_photo")->text().isEmpty());
    rig.find<QLineEdit>("item_description")->setText(QStringLiteral("Blanket"));
    // Khmer digits, saved as 4.5.
    rig.find<QLineEdit>("item_price")->setText(QStringLiteral("៤.៥០"));
    rig.click("save_item");
    // A description with no Khmer is refused even with a photo and price.
    EXPECT_EQ(rig.textOf("item_error"), QStringLiteral("Product information must include Khmer."));
    rig.find<QLineEdit>("item_description")->setText(QStringLiteral("ភួយ Blanket"));
    rig.click("save_item");
    // A successful save pops the form back to the home page.
    EXPECT_EQ(rig.nav->depth(), 1);
    ASSERT_EQ(rig.state.items.size(), 1u);
    EXPECT_DOUBLE_EQ(rig.state.items[0].usd, 4.5);
    EXPECT_FALSE(rig.state.items[0].photo.isEmpty());

    rig.openAddItem();
    // Bulk mode swaps the single description field for a multi-line list.
    rig.click("bulk_many");
    EXPECT_TRUE(rig.shown("bulk_lines"));
    EXPECT_FALSE(rig.shown("item_description"));
    rig.click("save_item");
    EXPECT_EQ(rig.textOf("item_error"),
              QStringLiteral("Add a photo, a short description, and a price."));
    rig.pickPhoto(picture.fileName());
    struct Case {
        const char* lines;
        const char* error;
    };
    // A batch with one line lacking Khmer is refused whole, as is a line with no comma before its
    // price; the item count stays at 1 either way.
    for (const Case& c : {Case{"ខ្នើយ, 2\nPillow, 3", "Product information must include Khmer."},
                          Case{"ខ្នើយ 2", "Add a photo, a short description, and a price."}}) {
        rig.find<QPlainTextEdit>("bulk_lines")->setPlainText(QString::fromUtf8(c.lines));
        rig.click("save_item");
        EXPECT_EQ(rig.textOf("item_error"), QString::fromUtf8(c.error)) << c.lines;
        EXPECT_EQ(rig.state.items.size(), 1u);
    }
    rig.find<QPlainTextEdit>("bulk_lines")
        ->setPlainText(QStringLiteral("ខ្នើយ, ២\r\n\r\nកន្សែង, ធំ | 3.25\n"));
    rig.click("save_item");
    EXPECT_EQ(rig.nav->depth(), 1);
    ASSERT_EQ(rig.state.items.size(), 3u);
    EXPECT_EQ(rig.state.items[1].description, QStringLiteral("ខ្នើយ"));
    EXPECT_DOUBLE_EQ(rig.state.items[1].usd, 2);
    EXPECT_EQ(rig.state.items[2].description, QStringLiteral("កន្សែង, ធំ"));
    EXPECT_DOUBLE_EQ(rig.state.items[2].usd, 3.25);
}

TEST(ShopScreens, AComplaintIsRecordedOnlyWhenSent) {
    ShopRig rig;
    rig.openShop(QStringLiteral("b_1"));
    // Opens the complaint dialog, picks the visible one by name, types the text and presses the
    // named button.
    const auto complain = [&rig](const QString& text, const char* button) {
        rig.click("consumer_report");
        QDialog* dialog = nullptr;
        for (QDialog* d : rig.window.findChildren<QDialog*>(QStringLiteral("complaint_dialog")))
            if (d->isVisible())
                dialog = d;
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Complaint"));
        dialog->findChild<QLineEdit*>(QStringLiteral("complaint_text"))->setText(text);
        dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        QCoreApplication::processEvents();
    };
    // Closing discards the text.
    complain(QStringLiteral("cold soup"), "complaint_close");
    EXPECT_TRUE(rig.state.reports.empty());
    // Sending records a consumer report on b_1 with the surrounding spaces trimmed.
    complain(QStringLiteral("  cold soup  "), "complaint_send");
    ASSERT_EQ(rig.state.reports.size(), 1u);
    EXPECT_EQ(rig.state.reports[0].kind, QStringLiteral("consumer"));
    EXPECT_EQ(rig.state.reports[0].subjectId, QStringLiteral("b_1"));
    EXPECT_EQ(rig.state.reports[0].note, QStringLiteral("cold soup"));
    EXPECT_EQ(rig.textOf("snack"),
              QStringLiteral("The complaint is recorded. Mivo will review it."));
}

namespace {

// A photo as the add-item form keeps a pasted one: a JPEG 1280 pixels wide.
QByteArray pastedPhoto() {
    QImage image(1280, 960, QImage::Format_RGB32);
    image.fill(QColor(0xB4, 0x23, 0x18));
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    // Falls back to empty bytes when shopPhoto gives nothing; the test asserts the result is not
    // empty.
    return shopPhoto(png).value_or(QByteArray());
}

} // namespace

TEST(ShopScreens, CardsShowOneSharedPreviewAtTheirOwnSize) {
    ShopRig rig;
    const QByteArray photo = pastedPhoto();
    ASSERT_FALSE(photo.isEmpty());
    // Each item holds its own copy of the bytes, as a restored store does.
    for (int i = 0; i < 100; ++i)
        rig.state.items.push_back(ShopItem{QStringLiteral("item_%1").arg(i + 1),
                                           QStringLiteral("b_1"), QStringLiteral("Book"), 2,
                                           QByteArray(photo.constData(), photo.size()), false});
    rig.openShop(QStringLiteral("b_1"));
    // Lets queued work finish, so every thumbnail has its picture before the check.
    QCoreApplication::processEvents();
    const QList<PhotoThumb*> thumbs = rig.nav->top()->findChildren<PhotoThumb*>();
    ASSERT_EQ(thumbs.size(), 100);
    std::set<qint64> pictures;
    for (PhotoThumb* thumb : thumbs) {
        const QPixmap shown = thumb->picture();
        ASSERT_FALSE(shown.isNull());
        // Each preview is scaled to its widget size times the device pixel ratio, so a 100 by 75
        // thumb at ratio 2 gets a 200 by 150 pixmap.
        EXPECT_EQ(shown.size(), (QSizeF(thumb->size()) * thumb->devicePixelRatioF()).toSize());
        // Pixmaps sharing the same data report the same cacheKey, so the set counts distinct
        // decoded pictures.
        pictures.insert(shown.cacheKey());
    }
    // One decoded picture for the hundred cards, not a hundred full-size ones.
    EXPECT_EQ(pictures.size(), 1u);
}
