// The assignee picker: which candidates it lists and in what order, its search, and that it only
// chooses, and only while its caller's check holds.

#include "core/providers/graph_fixture.h"
#include "runtime/navigator.h"
#include "shared/widgets/sheets/assignee_picker.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::widgets::AssigneePickerState;
namespace json = boost::json;

namespace {

// Runs the picker as a coroutine and hands its result out through pointers, so the targets must
// outlive the task. `done` is separate from `chosen` because an empty optional is also a
// legitimate result: only the flag tells a sheet closed without a choice from one still open.
QCoro::Task<> pickInto(rt::Navigator *navigator, rt::ProviderContainer *container, std::optional<QString> current,
                       std::vector<json::object> candidates, std::function<bool()> isCurrent,
                       std::optional<QString> *chosen, bool *done)
{
    *chosen = co_await widgets::pickConversationAssignee(navigator, container, std::move(current), std::move(candidates),
                                                         std::move(isCurrent));
    *done = true;
}

// Gets at the live state object through the navigator's bottom entry, where the sheet was pushed
// with its state under the "picker" property. The cast gives null when that property is missing or
// holds another type, so check the pointer before using it.
AssigneePickerState *shownPicker(const rt::Navigator &navigator)
{
    const QVariantMap properties = navigator.entry(0).value(QStringLiteral("properties")).toMap();
    return qobject_cast<AssigneePickerState *>(properties.value(QStringLiteral("picker")).value<QObject *>());
}

} // namespace

class AssigneePickerTest : public QObject {
    Q_OBJECT

    static QStringList ids(const QList<widgets::AssigneeCandidate> &rows)
    {
        // Joins id and name, as in "7=Bình", so that one comparison covers which rows exist, their
        // order and the name each one got.
        QStringList out;
        for (const auto &r : rows)
            out << r.id + u'=' + r.name;
        return out;
    }

private slots:
    void table()
    {
        // Kept ids come from `user_id` or `id`, as text or number, and " 7 " is trimmed to 7. No
        // row comes from "007", "0", "-3", "abc" or a missing id. A null `user_id` does not fall
        // back to `id`, so 9 is absent, whereas a null `user_name` does fall back to `name`,
        // giving 14=Hạnh. Without a usable name the row reads "Nhân viên".
        const std::vector<json::object> candidates{
            json::object{{"user_id", "12"}, {"user_name", "An"}},
            json::object{{"id", " 7 "}, {"name", "Bình"}},
            json::object{{"id", "007"}, {"name", "Cường"}},
            json::object{{"id", "0"}, {"name", "Dũng"}},
            json::object{{"id", "-3"}, {"name", "Em"}},
            json::object{{"id", "abc"}, {"name", "Giang"}},
            json::object{{"name", "Không id"}},
            json::object{{"user_id", nullptr}, {"id", 9}, {"name", "Null"}},
            json::object{{"id", 5}, {"name", "Năm cũ"}},
            json::object{{"id", 13}},
            json::object{{"id", 5}, {"name", "Năm mới"}, {"open_count", 0}},
            json::object{{"user_id", 14}, {"user_name", nullptr}, {"name", "Hạnh"}},
            json::object{{"user_id", 15}, {"user_name", nullptr}},
        };
        const QList<widgets::AssigneeCandidate> rows = widgets::assigneeTable(candidates);
        // Id 5 occurs twice: the later entry supplies the name and the earlier one the position,
        // which is why "Năm mới" stands before 13.
        QCOMPARE(ids(rows), (QStringList{u"12=An"_qs, u"7=Bình"_qs, u"5=Năm mới"_qs, u"13=Nhân viên"_qs, u"14=Hạnh"_qs,
                                         u"15=Nhân viên"_qs}));
        // An open count of zero is still a count and gets its text.
        QCOMPARE(rows.at(2).subtitle, QStringLiteral("0 hội thoại"));
    }

    // The search ignores case and blanks around it and hides the revoke row; a refused check
    // closes the picker for good and a tap then chooses nothing.
    void searchAndClosing()
    {
        GraphFixture g;
        rt::Navigator navigator;
        bool current = true;
        const std::vector<json::object> candidates{json::object{{"id", 1}, {"name", "Trần An"}},
                                                   json::object{{"id", 2}, {"name", "Lê Bình"}}};
        std::optional<QString> chosen;
        bool done = false;
        auto running = pickInto(&navigator, g.container.get(), QStringLiteral("2"), candidates, [&] { return current; },
                                &chosen, &done);
        // No events are pumped before this: a QCoro task starts running at the call, so the sheet
        // is already pushed.
        QCOMPARE(navigator.depth(), 1);
        AssigneePickerState *picker = shownPicker(navigator);
        QVERIFY(picker);
        QVERIFY(picker->revokeShown());
        // The accented capital Ì has to match too, so folding only ASCII letters would lose "Lê
        // Bình". The row left has id 2, the current assignee, and must keep that mark at its new
        // index 0.
        picker->setQuery(QStringLiteral("  BÌNH "));
        QCOMPARE(picker->model()->rowCount(), 1);
        QVERIFY(picker->model()->index(0).data(widgets::AssigneeListModel::CurrentRole).toBool());
        QVERIFY(!picker->revokeShown());
        picker->setQuery(QStringLiteral("zz"));
        QCOMPARE(picker->emptyText(), QStringLiteral("Không tìm thấy nhân viên."));
        picker->setQuery(QString());
        QVERIFY(picker->revokeShown());

        // The check is captured by reference, so flipping the variable changes its answer while
        // the sheet is open.
        current = false;
        picker->choose(QStringLiteral("1"));
        pumpEvents();
        // The refused choice marks the state closed but does not pop the sheet; the entry stays
        // until the navigator removes it.
        QCOMPARE(navigator.depth(), 1);
        QVERIFY(picker->closed());
        // With the check holding again, the same tap must still do nothing, which shows that
        // closing is not re-evaluated.
        current = true;
        picker->choose(QStringLiteral("1"));
        pumpEvents();
        QCOMPARE(navigator.depth(), 1);
        // Popping the entry is what ends the awaiting coroutine here, and it then returns an empty
        // optional.
        navigator.pop();
        QVERIFY(pumpUntil([&] { return done; }));
        QVERIFY(!chosen);
    }

    void choosingTheQueue()
    {
        GraphFixture g;
        rt::Navigator navigator;
        std::optional<QString> chosen;
        bool done = false;
        // With neither a current assignee nor candidates there is nothing to search, and the empty
        // text differs from the one for a search without matches.
        auto running = pickInto(&navigator, g.container.get(), std::nullopt, {}, [] { return true; }, &chosen, &done);
        AssigneePickerState *picker = shownPicker(navigator);
        QVERIFY(!picker->searchShown());
        QCOMPARE(picker->emptyText(), QStringLiteral("Chưa có nhân viên khả dụng."));
        // The id "0" gets no row when it comes as a candidate, yet as a choice it is passed
        // through. The caller receives "0" and not an empty optional, which would mean that
        // nothing was chosen.
        picker->choose(QStringLiteral("0"));
        QVERIFY(pumpUntil([&] { return done; }));
        QCOMPARE(chosen, std::optional<QString>(QStringLiteral("0")));
    }
};

QTEST_MAIN(AssigneePickerTest)
#include "assignee_picker_test.moc"
