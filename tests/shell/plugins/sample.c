/* A plug-in written against qvplugin.h alone, the way a plug-in writer
 * would: it walks from the program object to the active document, moves the
 * first text of its score 80 units to the right, makes two new documents,
 * shows the first of them again and closes the second, then writes what it
 * saw to the file named by QV_SAMPLE_PLUGIN_REPORT (one "key=value" a line).
 * Environment switches: QV_SAMPLE_PLUGIN_FAIL=1 makes Execute fail after
 * asking the score to load a missing file; QV_SAMPLE_PLUGIN_TEXT_ONLY=1
 * stops after moving the text. */
#include "model/qvplugin.h"

#include <stdio.h>
#include <stdlib.h>

typedef struct SamplePlugin {
    IQVPlugin Base;
    IQVProgram* Program;
} SamplePlugin;

/* Counts the runs of this loaded copy: 1 on every run when the program
   unloads the library after each. */
static int Runs = 0;

static QVHRESULT SampleQueryInterface(IQVPlugin* self, const QVGUID* iid, void** object) {
    if (!object) return QV_E_POINTER;
    if (QVIsEqualGUID(iid, &IID_IQVUnknown) || QVIsEqualGUID(iid, &IID_IQVPlugin)) {
        *object = self;
        return QV_S_OK;
    }
    *object = NULL;
    return QV_E_NOINTERFACE;
}

static uint32_t SampleAddRef(IQVPlugin* self) {
    (void)self;
    return 1;
}

static uint32_t SampleRelease(IQVPlugin* self) {
    free(self);
    return 0;
}

static QVHRESULT SampleSetProgram(IQVPlugin* self, IQVProgram* program) {
    ((SamplePlugin*)self)->Program = program;
    return QV_S_OK;
}

/* Moves the first text item of a score; its old and new X, or -1. */
static void MoveFirstText(IQVScore* score, int* oldX, int* newX) {
    int32_t count = 0, i;
    *oldX = *newX = -1;
    score->lpVtbl->GetItemCount(score, &count);
    for (i = 0; i < count; ++i) {
        IQVItem* item = NULL;
        IQVText* text = NULL;
        uint8_t type = 0;
        uint16_t x = 0;
        if (score->lpVtbl->GetItem(score, i, &item) != QV_S_OK || !item) continue;
        item->lpVtbl->GetType(item, &type);
        if (type != 200) continue;
        if (item->lpVtbl->QueryInterface(item, &IID_IQVText, (void**)&text) != QV_S_OK) continue;
        text->lpVtbl->GetX(text, &x);
        *oldX = x;
        text->lpVtbl->SetX(text, (uint32_t)x + 80u);
        text->lpVtbl->GetX(text, &x);
        *newX = x;
        return;
    }
}

static QVHRESULT SampleExecute(IQVPlugin* self) {
    IQVProgram* program = ((SamplePlugin*)self)->Program;
    IQVFileEditor *active = NULL, *first = NULL, *second = NULL;
    IQVScore *score = NULL, *firstScore = NULL, *secondScore = NULL;
    const char* reportName = getenv("QV_SAMPLE_PLUGIN_REPORT");
    const char* fail = getenv("QV_SAMPLE_PLUGIN_FAIL");
    const char* textOnly = getenv("QV_SAMPLE_PLUGIN_TEXT_ONLY");
    uint8_t modified = 0;
    int oldX = -1, newX = -1;
    FILE* report;

    ++Runs;
    if (!program) return QV_E_POINTER;
    program->lpVtbl->GetActiveDocument(program, &active);
    if (active) {
        active->lpVtbl->GetScore(active, &score);
        if (score) MoveFirstText(score, &oldX, &newX);
        if (score) score->lpVtbl->GetModified(score, &modified);
    }
    if (fail && fail[0] == '1' && score) {
        static const QVOLECHAR missing[] = {'/', 'n', 'o', '/', 's', 'u', 'c', 'h', '.', 's', 'f', 'd', 0};
        QVBSTR name = QVSysAllocString(missing);
        QVHRESULT result = score->lpVtbl->LoadFromFile(score, name);
        QVSysFreeString(name);
        return result;
    }
    if (textOnly && textOnly[0] == '1') return QV_S_OK;
    program->lpVtbl->NewDocument(program, &first);
    program->lpVtbl->NewDocument(program, &second);
    if (first) first->lpVtbl->GetScore(first, &firstScore);
    if (second) second->lpVtbl->GetScore(second, &secondScore);
    program->lpVtbl->ShowDocument(program, first);
    program->lpVtbl->CloseDocument(program, second);

    if (!reportName) return QV_S_OK;
    report = fopen(reportName, "w");
    if (!report) return QV_E_FAIL;
    fprintf(report, "runs=%d\n", Runs);
    fprintf(report, "active=%d\n", active != NULL);
    fprintf(report, "text=%d,%d\n", oldX, newX);
    fprintf(report, "modified_during_run=%d\n", modified);
    fprintf(report, "new_distinct=%d\n", first && second && first != second && first != active);
    fprintf(report, "scores_distinct=%d\n", firstScore && secondScore && firstScore != secondScore);
    fclose(report);
    return QV_S_OK;
}

static const IQVPluginVtbl SampleVtbl = {
    SampleQueryInterface, SampleAddRef, SampleRelease, SampleSetProgram, SampleExecute,
};

QV_PLUGIN_EXPORT void CreatePlugin(IQVPlugin** plugin) {
    SamplePlugin* object;
    if (!plugin) return;
    object = (SamplePlugin*)calloc(1, sizeof(SamplePlugin));
    if (object) object->Base.lpVtbl = &SampleVtbl;
    *plugin = object ? &object->Base : NULL;
}
