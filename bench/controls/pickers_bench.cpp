// The typed editor's drop-downs: a list of 1,000 entries and the calendar
// picker, from DropDown to the popup painted (rendered into a picture, as
// offscreen windows are never exposed).
#include "controls/pickers/editor.h"
#include "controls/pickers/popuplistbox.h"

#include <benchmark/benchmark.h>

#include <QDate>

namespace {

void BM_EditorListOf1000DroppedDown(benchmark::State& state) {
    qv::TECEditor editor;
    editor.setGeometry(100, 100, 160, 24);
    editor.show();
    editor.SetEditType(qv::etString);
    editor.SetEditStyle(qv::esDropDown);
    QStringList entries;
    for (int i = 0; i < 1000; ++i) entries << QString("Entry number %1 of the list").arg(i);
    editor.SetDropDownList(entries);
    editor.setText("Entry number 500 of the list");
    for (auto _ : state) {
        editor.DropDown();
        benchmark::DoNotOptimize(editor.List()->grab());
        state.PauseTiming();
        editor.CloseUp(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorListOf1000DroppedDown)->Unit(benchmark::kMillisecond);

void BM_CalendarPickerDroppedDown(benchmark::State& state) {
    qv::TECEditor editor;
    editor.setGeometry(100, 100, 120, 24);
    editor.show();
    editor.SetEditType(qv::etDate);
    editor.SetValue(QDate(2024, 3, 15));
    for (auto _ : state) {
        editor.DropDown();
        benchmark::DoNotOptimize(editor.CurrentPopup()->grab());
        state.PauseTiming();
        editor.CloseUp(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CalendarPickerDroppedDown)->Unit(benchmark::kMillisecond);

} // namespace
