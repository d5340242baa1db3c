// A beam group: the stems of its notes cut off at the beam line, the primary
// beam, the secondary beams of every level with their partial beams,
// feathered beams and the slash of slashed grace notes.
#include "layout/layoutrecords.h"
#include "model/note.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "render/drawers.h"
#include "model/itemtypes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qv {

namespace {

const TQVVorschlag* GraceGroupOf(const TQVNote& note) {
    auto* group = dynamic_cast<const TQVVorschlag*>(note.Owner());
    return group && group->ItemType() == itGraceGroup ? group : nullptr;
}

// The beam levels of a note's value beyond the primary beam.
int BeamLevels(const TQVNote& note) { return note.ExtraFlags(); }

struct TStem {
    TQVCalcItem* Item;
    TQVNote* Note;
    bool Up;
};

using TQuad = std::vector<TQVPointF>;

TQuad Quad(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    return {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
}

// Whether the group's stems stand on more than one staff row (a voice that
// moves between the staves of a part).
bool AcrossRows(const std::vector<TStem>& stems) {
    const TQVCalcStaff* row = stems.front().Item->Row;
    return std::any_of(stems.begin(), stems.end(), [&](const TStem& s) { return s.Item->Row && s.Item->Row != row; });
}

// The height (page pixels) of the beam of a group across two staves: between
// the staves, where each stem keeps a short stem's length from its head -
// in the middle of the room the stems pointing down and those pointing up
// leave; with stems one way only, a short stem's length from the head
// nearest the beam.
int BeamHeightAcrossRows(const std::vector<TStem>& stems, const std::vector<TQVPixelRect>& rects, int space) {
    const int shortest = space * 5 / 2;
    bool down = false, up = false;
    int belowDown = INT32_MIN, aboveUp = INT32_MAX;
    for (size_t j = 0; j < stems.size(); ++j) {
        if (stems[j].Up) {
            up = true;
            aboveUp = std::min(aboveUp, rects[j].Bottom - shortest);
        } else {
            down = true;
            belowDown = std::max(belowDown, rects[j].Top + shortest);
        }
    }
    if (up && down) return belowDown + (aboveUp - belowDown) / 2;
    return up ? aboveUp : belowDown;
}

} // namespace

void DrawBeamGroup(TPageDrawContext& ctx, const TQVCalcItem& group) {
    std::vector<TStem> stems;
    stems.reserve(group.Members.size());
    for (TQVCalcItem* member : group.Members) {
        auto* note = member ? dynamic_cast<TQVNote*>(member->Item) : nullptr;
        if (note) stems.push_back({member, note, false});
    }
    const size_t n = stems.size();
    if (n < 2 || !group.Row || !(group.Row->Flags & 1)) return;
    const TQVCalcStaff* firstRow = stems[0].Item->Row ? stems[0].Item->Row : group.Row;
    if (!firstRow->Staff || !firstRow->Staff->ShowDuration()) return;
    if (const TQVStaffLayout* record = StaffRecordOf(ctx.ColumnRec, firstRow->Staff); record && record->Hidden)
        return;
    TQVNote& first = *stems[0].Note;
    if (!VoiceVisible(first)) return;
    for (TStem& s : stems) s.Up = StemUp(ctx, *s.Item, *s.Note);

    // Colours.
    bool override = false;
    TQVColor overrideColor = clBlack;
    if (UseVoiceColors(ctx)) {
        override = true;
        overrideColor = VoiceColor(ctx, first.VoiceRef.VoiceId);
    } else if (ctx.DataStyle() == TQVDataStyle::dsActiveVoice) {
        const bool active = ctx.HasActiveVoice && first.VoiceRef.VoiceId == ctx.ActiveVoiceKey && ctx.Window &&
                            first.VoiceRef.PartIndex == ctx.Window->FCursorPart && InCursorPiece(ctx);
        if (!active) {
            override = true;
            overrideColor = clGray;
        }
    }
    const TQVColor k = override ? overrideColor : first.Data().U32(NoteRec::StemColor);

    // Unit widths, stem width, beam thickness, space and pitch.
    const double s = ItemScale(group);
    const double zs = ctx.ZoomX * ctx.SystemScale;
    int u1 = ctx.Px1, u2 = ctx.Px2, uh = ctx.PxHalf;
    if (s != 100) {
        u1 = RoundPx(zs * s / 1000000);
        u2 = RoundPx(2 * zs * s / 1000000);
        uh = RoundPx(s * zs / 2000000);
    }
    const int o = ctx.StemThicknessPx != 0 ? RoundPx(ctx.StemThicknessPx * zs * s / 1000000) : uh;
    const bool grace = GraceGroupOf(first) != nullptr;
    int t, g;
    if (ctx.BeamThicknessPx != 0)
        t = grace ? RoundPx(ctx.BeamThicknessPx * zs * s * 2 / 3000000) : RoundPx(ctx.BeamThicknessPx * zs * s / 1000000);
    else
        t = grace ? u2 : (s != 100 ? RoundPx(3 * zs * s / 1000000) : ctx.Px3);
    if (ctx.BeamSpaceThicknessPx != 0)
        g = grace ? RoundPx(ctx.BeamSpaceThicknessPx * zs * s * 2 / 3000000)
                  : RoundPx(ctx.BeamSpaceThicknessPx * zs * s / 1000000);
    else
        g = t / 3;
    const int p = std::max(t + g, t + 1);
    const uint8_t feather = first.Data().U8(NoteRec::StemFlags) & 0x07;
    if (feather != 0 && u1 < t) t -= u1;

    // The beam line from the first stem's end to the last one's.
    auto stemRect = [&](const TStem& st) {
        TQVCalcRect rect = st.Item->Rect;
        if (DragCode(*st.Item) == 1) (st.Up ? rect.Top : rect.Bottom) += st.Item->Offset.Y * 800 / ctx.ZoomX;
        return rect;
    };
    const TStem& s0 = stems.front();
    const TStem& s1 = stems.back();
    const TQVCalcRect r0 = stemRect(s0), r1 = stemRect(s1);
    const TQVCalcRect line{s0.Up ? r0.Right : r0.Left, s0.Up ? r0.Top : r0.Bottom, s1.Up ? r1.Right : r1.Left,
                           s1.Up ? r1.Top : r1.Bottom};
    const TQVPixelRect lp = CalcItemRectPx(ctx, group, line);
    int x0 = lp.Left, y0 = lp.Top, x1 = lp.Right, y1 = lp.Bottom;
    if (AcrossRows(stems)) {
        // Each stem in its own row: the beam lies level between the staves,
        // from the first stem to the last.
        std::vector<TQVPixelRect> rects;
        rects.reserve(n);
        for (const TStem& st : stems) rects.push_back(CalcItemRectPx(ctx, *st.Item, stemRect(st)));
        const TQVCalcStaff* row = s0.Item->Row ? s0.Item->Row : group.Row;
        const int space = row->PixelLineDistance > 0 ? row->PixelLineDistance : ctx.StaffSpace;
        x0 = s0.Up ? rects.front().Right : rects.front().Left;
        x1 = s1.Up ? rects.back().Right : rects.back().Left;
        y0 = y1 = BeamHeightAcrossRows(stems, rects, space);
    }
    if (!s1.Up) x1 += o;
    if (s0.Up) x0 -= o;
    x0 -= s0.Item->LeftCorrection;
    x1 += s1.Item->RightCorrection;
    int yref = y0;
    const int e = s0.Up == s1.Up ? 0 : t;
    double m = 1;
    if (x1 != x0) m = s0.Up ? double(y0 + e - y1) / (x1 - x0) : double(y0 - y1 - e) / (x1 - x0);
    auto beamY = [&](int x) { return y0 - RoundPx((x - x0) * m); };

    TQVCanvas& canvas = ctx.G();
    const bool hideShow = ctx.Window && ctx.Window->FHideShow;

    // The stems, cut off at the beam line (or past it for a stem on the far
    // side of a group whose stems change direction).
    canvas.SetAntialias(false);
    int h = 0;
    for (size_t j = 0; j < n; ++j) {
        const TStem& st = stems[j];
        TQVNote& note = *st.Note;
        st.Item->LeftCorrection = st.Item->RightCorrection = 0;
        canvas.SetBrush(override ? overrideColor : note.Data().U32(NoteRec::StemColor));
        TQVPixelRect r = CalcItemRectPx(ctx, *st.Item, stemRect(st));
        if (j > 0 && stems[j - 1].Up != st.Up)
            h = st.Up == s0.Up ? 0 : std::min(note.ExtraFlags(), stems[j - 1].Note->ExtraFlags());
        else
            h = std::min(h, note.ExtraFlags());
        const int reach = h > 0 ? p * h + g : 0;
        TQuad quad;
        if (st.Up) {
            if (o == 0) {
                r.Left = r.Right - o - 1;
                st.Item->LeftCorrection = 1;
            } else {
                r.Left = r.Right - o;
            }
            r.Top = beamY(r.Left) - reach;
            quad = Quad(r.Left, r.Top, r.Right, r.Top, r.Right, r.Bottom, r.Left, r.Bottom);
        } else {
            if (o == 0) {
                r.Right = r.Left + 1;
                st.Item->RightCorrection = 1;
            } else {
                r.Right = r.Left + o;
            }
            r.Bottom = beamY(r.Left) + reach;
            quad = Quad(r.Left, r.Top, r.Right, r.Top, r.Right, r.Bottom, r.Left, r.Bottom);
        }
        const bool stemHidden = (note.GetViewFlags(ctx.ViewStyle) & 0x40) != 0;
        if (!stemHidden || hideShow) canvas.FillPolygon(quad);
        if (IsItemSelected(ctx, *st.Item)) {
            DrawHandle(ctx, r.Left, st.Up ? r.Top : r.Bottom);
            canvas.SetAntialias(false);
        }
    }

    // The primary beam.
    canvas.SetBrush(k);
    int d = 0;
    if (y0 != y1) {
        canvas.SetAntialias(true);
        d = -1;
    }
    const uint8_t firstFlags = first.Data().U8(NoteRec::ViewFlags);
    const bool noBeams = (firstFlags & 0x40) != 0;
    if (!noBeams) {
        if (s0.Up) {
            yref -= ctx.Px1;
            canvas.FillPolygon(Quad(x0, y0 - ctx.Px1, x0, y0 - ctx.Px1 + t, x1 + d, y1 - ctx.Px1 + t - e, x1 + d,
                                    y1 - ctx.Px1 - e));
        } else {
            canvas.FillPolygon(Quad(x0, y0, x0, y0 - t, x1 + d, y1 + e - t, x1 + d, y1 + e));
        }
    }
    if (const TQVVorschlag* graceGroup = GraceGroupOf(first); graceGroup && (graceGroup->Data().U8(GraceRec::Flags) & 0x02)) {
        const int ss = ctx.StaffSpace;
        canvas.SetPen(clBlack, ctx.Px1);
        if (firstFlags & 0x04)
            canvas.Line(x0 - ss, y1 + e + ss - ctx.Px1, x1 + d, y0 - 2 * ss);
        else
            canvas.Line(x0 - ss, y1 - ss + ctx.Px1, x1 + d, y0 + 2 * ss);
    }

    if (feather != 0) {
        canvas.SetAntialias(true);
        canvas.SetBrush(k);
        const bool opensRight = feather == 1;
        const int count = opensRight ? s1.Note->ExtraFlags() : first.ExtraFlags();
        for (int i = 1; i <= count; ++i) {
            const int nearLeft = opensRight ? (i - 1) * g : i * p;
            const int nearRight = opensRight ? i * p : (i - 1) * g;
            if (s0.Up)
                canvas.FillPolygon(Quad(x0, y0 + nearLeft, x0, y0 + t + nearLeft, x1 + d, y1 + t + nearRight - e, x1 + d,
                                        y1 + nearRight - e));
            else
                canvas.FillPolygon(Quad(x0, y0 - nearLeft, x0, y0 - t - nearLeft, x1 + d, y1 + e - t - nearRight,
                                        x1 + d, y1 + e - nearRight));
        }
    } else if (!noBeams) {
        // Secondary beams, level by level.
        const int xr = ItemX(ctx, *s0.Item, s0.Item->Rect.Left);
        int direction = 0;
        int offset = 0;
        auto rightX = [&](const TStem& st) { return ItemX(ctx, *st.Item, st.Item->Rect.Right); };
        for (int level = 1; level <= 4; ++level) {
            bool open = false;
            int S = 0, E = 0, c = 0;
            size_t F = 0;
            long Q = -1;
            for (size_t j = 0; j < n; ++j) {
                const TStem& st = stems[j];
                const int v = BeamLevels(*st.Note);
                const bool last = j + 1 == n;
                if (v >= level) {
                    if (!open) {
                        open = true;
                        F = j;
                        Q = static_cast<long>(j) - 1;
                        S = (st.Up ? rightX(st) - o : ItemX(ctx, *st.Item, st.Item->Rect.Left)) - st.Item->LeftCorrection;
                    }
                    E = (st.Up ? rightX(st) : ItemX(ctx, *st.Item, st.Item->Rect.Left) + o) + st.Item->RightCorrection;
                    // A lone last note: a partial beam back towards the note before.
                    if (last && F == j && j > 0) S = std::max((rightX(stems[j - 1]) + E) / 2, E - ctx.Px6);
                    ++c;
                } else if (open) {
                    if (c == 1) {
                        // A lone note: a partial beam towards the next note,
                        // or back towards the previous one after a note of
                        // fewer beams.
                        E = std::min((E + rightX(st)) / 2, S + ctx.Px6);
                        if (j >= 2 && stems[j - 2].Note->ExtraFlags() < stems[j - 1].Note->ExtraFlags()) {
                            E = S + 1 + d;
                            S = E - ctx.Px6;
                            F = j - 1;
                        }
                    }
                    c = 0;
                }
                // A note whose secondary beams break after it closes the
                // deeper levels; a lone note there gets a stub towards the next.
                const bool broken = v >= level && ((st.Note->Data().U8(NoteRec::BeamFlags) >> 4) & 7) < level;
                if (!open || !(v < level || broken || last)) continue;
                if (broken && !last && c == 1) E = std::min((E + rightX(stems[j + 1])) / 2, S + ctx.Px6);

                // Close the segment and draw it.
                const TStem& fs = stems[F];
                if (direction != 3 && ((fs.Up && direction <= 0) || (!fs.Up && direction >= 0))) {
                    offset = p * level;
                } else {
                    direction = 3;
                    if (s0.Up) offset = (level - 1) * p + g;
                }
                if (Q >= 0 && stems[Q].Up != fs.Up) {
                    offset -= stems[Q].Note->ExtraFlags() * p;
                    if (fs.Up != s0.Up) offset -= t;
                }
                if (fs.Up) {
                    if (direction == 0) direction = -1;
                    auto top = [&](int x) { return yref + offset - RoundPx((x - xr) * m); };
                    canvas.FillPolygon(Quad(S, top(S), S, top(S) + t, E + d, top(E) + t, E + d, top(E)));
                } else {
                    if (direction == 0) direction = 1;
                    auto bottom = [&](int x) { return yref - offset - RoundPx((x - xr) * m); };
                    canvas.FillPolygon(Quad(S, bottom(S), S, bottom(S) - t, E + d, bottom(E) - t, E + d, bottom(E)));
                }
                open = false;
                c = 0;
            }
        }
    }
    canvas.SetAntialias(true);

    if (IsItemSelected(ctx, group)) {
        TQVPixelRect r = CalcItemRectPx(ctx, group);
        if (DragCode(group) == 1 && group.Row && group.Row->PixelLineDistance > 0) {
            const int dd = group.Row->PixelLineDistance;
            const int dy = group.Offset.Y * 6 / dd * dd / 6;
            r.Top += dy;
            r.Bottom += dy;
        }
        DrawHandle(ctx, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
}

} // namespace qv
