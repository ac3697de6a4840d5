// The tree model under Qt's own model checker: every snapshot a list takes,
// whether it keeps the rows in place or resets them, must leave a model that
// views and proxies can trust. The checker's complaints come as warnings,
// which fail the case that caused them.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QSortFilterProxyModel>
#include <string>
#include <vector>

#include "QtTreeModel.h"

namespace {

QStringList complaints;

void keepComplaint(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) complaints << message;
}

// Rows given as "caption:level", where a negative level is a closed folder.
std::vector<rt::RowSnapshot> rowsOf(const std::vector<std::string>& written) {
    std::vector<rt::RowSnapshot> rows;
    for (const std::string& s : written) {
        rt::RowSnapshot r;
        const auto colon = s.find(':');
        r.text = s.substr(0, colon);
        r.level = std::stoi(s.substr(colon + 1));
        rows.push_back(r);
    }
    return rows;
}

// The model's shape as the view sees it: "A(B C(D)) E".
std::string shapeOf(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
    std::string out;
    for (int i = 0; i < model.rowCount(parent); ++i) {
        const QModelIndex at = model.index(i, 0, parent);
        if (!out.empty()) out += ' ';
        out += at.data().toString().toStdString();
        if (model.rowCount(at) > 0) out += "(" + shapeOf(model, at) + ")";
    }
    return out;
}

class QtTreeModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        complaints.clear();
        previous_ = qInstallMessageHandler(keepComplaint);
    }
    void TearDown() override { qInstallMessageHandler(previous_); }

    QtMessageHandler previous_ = nullptr;
};

struct Step {
    std::vector<std::string> rows;
    std::string shape;  // as shapeOf draws it
    bool reset;         // what setRows answers
};

// One model taken through snapshots in turn, with a proxy over it as a
// filtered view would have, and the checker watching both.
void drive(bool tree, const std::vector<Step>& steps) {
    rt::QtTreeModel model(tree, {}, [](int) { return QIcon(); });
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester onModel(&model,
                                     QAbstractItemModelTester::FailureReportingMode::Warning);
    QAbstractItemModelTester onProxy(&proxy,
                                     QAbstractItemModelTester::FailureReportingMode::Warning);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("snapshot " + std::to_string(i + 1));
        EXPECT_EQ(model.setRows(rowsOf(steps[i].rows)), steps[i].reset);
        EXPECT_EQ(shapeOf(model), steps[i].shape);
        EXPECT_EQ(shapeOf(proxy), steps[i].shape);
        EXPECT_TRUE(complaints.isEmpty()) << complaints.join(QLatin1Char('\n')).toStdString();
        complaints.clear();
    }
}

TEST_F(QtTreeModelTest, TreeSnapshotsKeepTheModelSound) {
    drive(
        true,
        {
            {{"A:1", "B:2", "C:2", "D:3", "E:1"}, "A(B C(D)) E", true},
            // Only the signs change: the rows stay where they are.
            {{"A:-1", "B:2", "C:-2", "D:3", "E:1"}, "A(B C(D)) E", false},
            // A row that goes two levels deeper still hangs from the
            // nearest shallower row above it.
            {{"A:1", "B:3", "C:2", "D:1"}, "A(B C) D", true},
            {{"A:2", "B:1", "C:3"}, "A B(C)", true},
            {{}, "", true},
            {{"Politicas:1"}, "Politicas", true},
            {{"Politicas:1", "Politicas:2", "Politicas:2"}, "Politicas(Politicas Politicas)", true},
        });
}

TEST_F(QtTreeModelTest, ListSnapshotsKeepTheModelSound) {
    drive(false, {
                     {{"A:1", "B:2", "C:3"}, "A B C", true},
                     {{"A:1", "B:-2", "C:3"}, "A B C", false},
                     {{"C:1", "A:1"}, "C A", true},
                     {{}, "", true},
                 });
}

TEST_F(QtTreeModelTest, ChangedLooksAreReportedForTheirRowsOnly) {
    rt::QtTreeModel model(true, {}, [](int) { return QIcon(); });
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setRows(rowsOf({"A:1", "B:2", "C:1"}));
    std::vector<int> changed;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         EXPECT_EQ(from, to);
                         changed.push_back(model.numberOf(from));
                     });
    auto rows = rowsOf({"A:1", "B:-2", "C:1"});
    rows[1].normalFg = 0x0000FF;
    rows[2].icon = 2;
    EXPECT_FALSE(model.setRows(rows));
    EXPECT_EQ(changed, (std::vector<int>{2, 3}));
    EXPECT_EQ(model.index(0, 0, model.indexOf(1)), model.indexOf(2));
    EXPECT_TRUE(complaints.isEmpty()) << complaints.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
