/*
 * Checks how a character id, a ring override and a fallback gender resolve to one style record,
 * and how ring ids are looked up in the catalogue. Style records come back as values a caller may
 * change, while ring records are shared references, and one test guards each of these. Nothing is
 * drawn, and no test relies on another having run.
 */
#include <QtTest>

#include "hand_style_config.h"

// Ring resolution and the catalogue lookups.
class TestHandStyleConfig : public QObject {
    Q_OBJECT
private slots:
    // An override wins only when it names a wearable catalogue ring; character_default and unknown
    // ids fall back to the style's own ring. So linqing with hetian_jade wears that, but with
    // character_default gets jade_archer_ring. The fallback gender matters only to ids without a
    // style: shenwan stays female although male is passed, while stranger takes the gender given,
    // with that gender's default ring and sleeve.
    void rings_resolve_from_the_override_or_the_style() {
        struct Case {
            const char* char_id;
            const char* override_id;
            const char* fallback;
            const char* want_ring;
            const char* want_gender;
            const char* want_sleeve;
        };
        const Case cases[] = {
            {"chenbo", "", "male", "none", "male", "tang_folded_cuff"},
            {"chenbo", "lacquer_ring", "male", "lacquer_ring", "male", "tang_folded_cuff"},
            {"chenbo", "character_default", "male", "none", "male", "tang_folded_cuff"},
            {"chenbo", "no_such_ring", "male", "none", "male", "tang_folded_cuff"},
            {"linqing", "hetian_jade", "male", "hetian_jade", "male", "narrow_brocade_cuff"},
            {"linqing", "character_default", "male", "jade_archer_ring", "male", "narrow_brocade_cuff"},
            // a character's own ring is a catalogue key and may be worn by another
            {"linqing", "ginkgo_gold_ring", "male", "ginkgo_gold_ring", "male", "narrow_brocade_cuff"},
            // "none" is no ring of the catalogue: it cannot take a ring off
            {"shenwan", "none", "male", "ginkgo_gold_ring", "female", "sheer_silk_fairy"},
            {"luming", "", "male", "inkjade_astrolabe_ring", "male", "obsidian_gold_trim"},
            {"stranger", "", "male", "hetian_jade", "male", "obsidian_gold_trim"},
            {"stranger", "", "female", "qingtian_jade_ring", "female", "narrow_brocade_cuff"},
            {"stranger", "dragon_gold_ring", "female", "dragon_gold_ring", "female", "narrow_brocade_cuff"},
        };
        for (const Case& c : cases) {
            const HandStyleRecord s = HandStyleConfig::get_character_config(c.char_id, c.override_id, c.fallback);
            const QByteArray what = QByteArray(c.char_id) + " + " + c.override_id + " / " + c.fallback;
            QVERIFY2(s.resolved_ring_id == c.want_ring, what);
            QVERIFY2(s.base_gender == c.want_gender, what);
            QVERIFY2(s.sleeve_style == c.want_sleeve, what);
        }
    }

    void a_changed_copy_leaves_the_next_call_alone() {
        HandStyleRecord s = HandStyleConfig::get_character_config("shenwan", "lacquer_ring");
        s.scale_mul = QVector3D(3, 3, 3);
        s.sleeve_primary = Qt::black;
        s.resolved_ring_id = "none";
        // The first call also asked for another ring, so neither its override nor the edits may
        // carry over: this call must return shenwan's own ginkgo_gold_ring.
        const HandStyleRecord again = HandStyleConfig::get_character_config("shenwan");
        QCOMPARE(again.scale_mul, QVector3D(0.95f, 0.95f, 0.98f));
        QCOMPARE(again.sleeve_primary, QColor("#ebbac6"));
        QCOMPARE(again.resolved_ring_id, QString("ginkgo_gold_ring"));
    }

    void ring_lookups_share_records_and_miss_with_an_empty_one() {
        const RingRecord& card = HandStyleConfig::get_ring_def("character_default");
        QCOMPARE(card.name, QString("角色本命佩戴"));
        // Equal addresses show that both lookups return the same stored record, not two equal
        // copies.
        QCOMPARE(&card, &HandStyleConfig::get_ring_def("character_default"));
        // A miss gives an empty record rather than a failure. The id jade misses although
        // hetian_jade exists, so part of an id is not enough.
        for (const char* id : {"none", "", "jade"}) QVERIFY2(HandStyleConfig::get_ring_def(id).is_empty(), id);
        // every shelf ring is in the catalogue and carries its own id
        QCOMPARE(HandStyleConfig::BOGU_RING_ORDER.size(), 6);
        for (const QString& id : HandStyleConfig::BOGU_RING_ORDER) QCOMPARE(HandStyleConfig::get_ring_def(id).id, id);
        QCOMPARE(HandStyleConfig::RINGS.size(), 9);
        // a record without keys is the builder's default band
        const RingRecord blank;
        QCOMPARE(blank.shape, QString("band"));
        QCOMPARE(blank.color, QColor("#2a8c6c"));
        QVERIFY(blank.is_jade);
    }
};

QTEST_GUILESS_MAIN(TestHandStyleConfig)
#include "test_hand_style_config.moc"
