// The hero (a small hobgoblin with big ears, olive skin, a sack-cloth tunic and a floppy dark
// cap) and the elves (tall and slim, green coat, red pointed hat, striped stockings).  Both are
// drawn from a simple skeleton so every pose keeps the same proportions; all poses are painted
// facing right and mirrored by the brush for the left-facing rows, still lit from the left.
#include <cmath>

#include "pic_sheets.h"

namespace assetgen::pic {

namespace {

constexpr float kPi = 3.14159265f;

struct P {
    float x = 0, y = 0;
};
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P Lerp(P a, P b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
P Polar(P o, float len, float deg) {  // deg 0 = right, 90 = up
    float a = deg * kPi / 180.f;
    return {o.x + len * std::cos(a), o.y - len * std::sin(a)};
}

// The hero's near side is lit a step brighter than the palette's middle shades (his shadow
// side sits on the middle shade itself), so the player's own figure is the easiest to find on
// the dark planks and on the stone; his far limbs keep the palette's darker shades for depth.
const RGB kOliveLit{124, 158, 74}, kTunicLit{178, 136, 88};
const Mat kOlive{pal::kOliveHi, Mix(kOliveLit, pal::kOliveHi, 0.4f), kOliveLit};
const Mat kOliveFar{pal::kOlive, pal::kOliveLo, Darker(pal::kOliveLo, 0.75f)};
const Mat kTunic{pal::kTunicHi, Mix(kTunicLit, pal::kTunicHi, 0.4f), kTunicLit};
const Mat kTunicFar{pal::kTunic, pal::kTunicLo, Darker(pal::kTunicLo, 0.75f)};
const Mat kCap{pal::kCapHi, pal::kCap, pal::kCapLo};
const Mat kBoot{{96, 64, 44}, {70, 44, 30}, {44, 28, 20}};
const Mat kBootFar{{70, 44, 30}, {52, 34, 24}, {36, 22, 16}};
const Mat kGold{pal::kGoldHi, pal::kGold, pal::kGoldLo};
const Mat kHandle{{168, 116, 64}, {132, 86, 46}, {90, 58, 32}};
const Mat kSteel{pal::kSteelHi, pal::kIronHi, pal::kIron};

const Mat kSkin{pal::kSkinHi, pal::kSkin, pal::kSkinLo};
const Mat kSkinFar{pal::kSkin, pal::kSkinLo, Darker(pal::kSkinLo, 0.8f)};
const Mat kElf{pal::kElfHi, pal::kElf, pal::kElfLo};
const Mat kElfFar{pal::kElf, pal::kElfLo, Darker(pal::kElfLo, 0.75f)};
const Mat kElfRed{pal::kElfRedHi, pal::kElfRed, pal::kElfRedLo};
const Mat kWhiteFur{pal::kWhite, pal::kSnow, pal::kSnowShade};
const Mat kStocking{pal::kSnow, pal::kSnowLo, pal::kSnowShade};
const Mat kStockingFar{pal::kSnowLo, pal::kSnowShade, {120, 136, 170}};
const Mat kElfShoe{pal::kElfRedHi, pal::kElfRed, pal::kElfRedLo};
const Mat kBelt{{60, 50, 50}, {34, 28, 30}, {20, 16, 18}};

const RGB kEyeWhite{244, 240, 226};
const RGB kPupil{24, 18, 20};
const RGB kMouth{70, 30, 30};
const RGB kStarHi{255, 250, 200};
const RGB kStar{255, 220, 80};

// A skeleton in cell coordinates (facing right).
struct Body {
    P hip, neck, head;
    P nElb, nHand, fElb, fHand;
    P nKnee, nFoot, fKnee, fFoot;
    float yaw = 0;       // 0 profile facing right, 1 facing the viewer; -1 seen from behind
    bool blink = false;
    bool grin = true;
};

void Star(const Brush& b, float x, float y, bool big) {
    b.Dot(x, y, kStarHi);
    b.Dot(x - 1, y, kStar); b.Dot(x + 1, y, kStar); b.Dot(x, y - 1, kStar); b.Dot(x, y + 1, kStar);
    if (big) { b.Dot(x - 2, y, kStar); b.Dot(x + 2, y, kStar); b.Dot(x, y - 2, kStar); b.Dot(x, y + 2, kStar); }
}

// ---------------------------------------------------------------- the hero
void HeroHead(const Brush& b, P h, float yaw, bool blink, bool grin) {
    bool back = yaw < 0;
    float ay = std::fabs(yaw);
    // Big pointed ears (drawn first: the head covers their roots).
    auto ear = [&](P base, P tip, const Mat& m) {
        b.Cone(base.x, base.y, 3.0f, tip.x, tip.y, 0.7f, m, false);
        P in = Lerp(base, tip, 0.45f);
        b.Dot(in.x, in.y, Mix(pal::kOliveLo, pal::kRedLo, 0.35f));
    };
    if (back) {
        ear(h + P{-5, 0}, h + P{-15, -4}, kOlive);
        ear(h + P{5, 0}, h + P{15, -4}, kOlive);
    } else {
        P nb = Lerp(P{-4, 0}, P{6, 0}, ay), nt = Lerp(P{-15, -3}, P{15, -4}, ay);
        if (ay > 0.3f) ear(h + P{-5, 0}, h + Lerp(P{-9, -2}, P{-15, -4}, ay), kOliveFar);
        ear(h + nb, h + nt, kOlive);
    }
    b.Ellipse(h.x, h.y, 7.6f, 7.2f, kOlive, true);
    if (!back) {
        float phi = 90.f * (1 - ay) * kPi / 180.f;
        for (float psi : {-0.62f, 0.62f}) {
            float a = phi + psi;
            if (std::cos(a) < 0.2f) continue;
            float ex = std::round(h.x + 5.0f * std::sin(a)) - 1, ey = std::round(h.y - 1);
            if (blink) {
                b.Dot(ex - 1, ey, kPupil); b.Dot(ex, ey, kPupil); b.Dot(ex + 1, ey, kPupil);
            } else {
                b.Dot(ex, ey - 1, kEyeWhite); b.Dot(ex + 1, ey - 1, kEyeWhite);
                b.Dot(ex, ey, kEyeWhite); b.Dot(ex + 1, ey, ay < 0.6f ? kPupil : kEyeWhite);
                if (ay >= 0.6f) b.Dot(ex + (psi < 0 ? 1 : 0), ey, kPupil);
                b.Dot(ex - 1, ey - 2, pal::kOliveLo); b.Dot(ex, ey - 2, pal::kOliveLo);  // a sly brow
            }
        }
        // A big round nose.
        float nx = 8.0f * std::sin(phi);
        b.Disk(h.x + nx, h.y + 1.5f, 2.6f, {pal::kOliveHi, {118, 142, 70}, pal::kOliveLo});
        if (grin) {
            float mx = h.x + 3.5f * std::sin(phi) - (ay > 0.5f ? 2 : 0);
            for (int i = 0; i < 5; ++i) b.Dot(mx + i - 1, h.y + 4.5f - (i == 0 || i == 4 ? 1 : 0), kMouth);
            b.Dot(mx + 1, h.y + 5.0f, kEyeWhite);  // a tooth
        }
    }
    // Floppy cap: a dome on the crown and a tail that stands up a little before it flops back
    // to a little bell.
    P crown = h + P{-0.5f, -5.5f};
    b.Ellipse(crown.x, crown.y, 8.2f, 3.6f, kCap, true);
    P t1, t2;
    float r1 = 2.6f;
    if (back || ay > 0.5f) { t1 = h + P{1, -11}; t2 = h + P{5, -15}; }
    else { t1 = h + P{-2.5f, -13}; t2 = h + P{-10, -11}; r1 = 2.2f; }
    b.Cone(crown.x - (ay > 0.5f ? 0 : 1), crown.y - 1, 4.6f, t1.x, t1.y, r1, kCap, false);
    b.Cone(t1.x, t1.y, r1, t2.x, t2.y, 1.1f, kCap, false);
    b.Disk(t2.x, t2.y + 1, 1.8f, kGold);
    for (float x = -7; x <= 7; x += 1) b.Dot(h.x + x, crown.y + 3.0f, Mix(pal::kCapLo, pal::kInk, 0.3f));
}

void HeroArm(const Brush& b, P sh, P elb, P hand, bool nearSide) {
    const Mat& m = nearSide ? kOlive : kOliveFar;
    P cuff = Lerp(sh, elb, 0.5f);
    b.Capsule(cuff.x, cuff.y, elb.x, elb.y, 1.9f, m);
    b.Capsule(elb.x, elb.y, hand.x, hand.y, 1.9f, m);
    b.Capsule(sh.x, sh.y, cuff.x, cuff.y, 2.3f, nearSide ? kTunic : kTunicFar);  // short sleeve
    b.Disk(hand.x, hand.y, 2.3f, m);
}
void HeroLeg(const Brush& b, P hip, P knee, P foot, bool nearSide) {
    const Mat& m = nearSide ? kOlive : kOliveFar;
    b.Capsule(hip.x, hip.y, knee.x, knee.y, 2.5f, m);
    b.Capsule(knee.x, knee.y, foot.x, foot.y - 1, 2.3f, m);
    // Boot with a pointed toe (toe toward the facing side).
    b.Ellipse(foot.x + 1.5f, foot.y - 1.0f, 3.8f, 2.2f, nearSide ? kBoot : kBootFar);
}
void HeroTorso(const Brush& b, const Body& k) {
    // Sack-cloth tunic: a bell from neck to hips, with a rope belt and a ragged hem.
    P mid = Lerp(k.neck, k.hip, 0.6f);
    b.Cone(k.neck.x, k.neck.y + 1, 4.4f, k.hip.x, k.hip.y, 6.6f, kTunic, true);
    b.Ellipse(mid.x, mid.y + 1, 6.0f, 5.2f, kTunic, false);
    P belt = Lerp(k.neck, k.hip, 0.62f);
    for (float x = -5.5f; x <= 5.5f; x += 1) b.Dot(belt.x + x, belt.y, pal::kGoldLo);
    b.Dot(belt.x + 2, belt.y + 1, pal::kGold);
    b.Dot(belt.x + 2, belt.y + 2, pal::kGoldLo);
    // Patch.
    b.Dot(mid.x - 3, mid.y - 2, pal::kTunicLo); b.Dot(mid.x - 2, mid.y - 2, pal::kTunicLo);
    b.Dot(mid.x - 3, mid.y - 1, pal::kTunicLo); b.Dot(mid.x - 2, mid.y - 1, pal::kTunicHi);
    // Ragged hem.
    for (float x = -6; x <= 6; x += 2) b.Dot(k.hip.x + x, k.hip.y + 5.0f, pal::kTunicLo);
}

void DrawHero(const Brush& b, const Body& k) {
    P shN = k.neck + P{1.5f, 2}, shF = k.neck + P{-1.0f, 2};
    bool front = std::fabs(k.yaw) > 0.5f;
    if (front) { shN = k.neck + P{5, 2.5f}; shF = k.neck + P{-5, 2.5f}; }
    HeroArm(b, shF, k.fElb, k.fHand, false);
    HeroLeg(b, k.hip + P{front ? -3.f : -1.f, 2}, k.fKnee, k.fFoot, front);
    HeroLeg(b, k.hip + P{front ? 3.f : 1.f, 2}, k.nKnee, k.nFoot, true);
    HeroTorso(b, k);
    HeroHead(b, k.head, k.yaw, k.blink, k.grin);
    HeroArm(b, shN, k.nElb, k.nHand, true);
}

// The standing skeleton; feet near row 62, head centre row 26.
Body HeroStand() {
    Body k;
    k.hip = {31, 49};
    k.neck = {32, 36};
    k.head = {33, 27};
    k.nElb = {34, 43}; k.nHand = {36, 48};
    k.fElb = {29, 43}; k.fHand = {28, 48};
    k.nKnee = {33, 56}; k.nFoot = {33, 62};
    k.fKnee = {30, 56}; k.fFoot = {29, 62};
    return k;
}

Body HeroWalk(int f) {
    Body k = HeroStand();
    float s = std::sin(f * kPi / 2);   // 0, 1, 0, -1
    float bob = (f % 2 == 0) ? 0.f : 1.f;
    float lean = 1.0f;
    k.hip.y -= bob * 0 + (f % 2 == 0 ? 1 : 0);
    k.neck = k.neck + P{lean, f % 2 == 0 ? -1.f : 0.f};
    k.head = k.head + P{lean + 0.5f, f % 2 == 0 ? -1.f : 0.f};
    (void)bob;
    // Legs: near leg forward when s > 0.
    k.nFoot = {31 + 7 * s, 62}; k.fFoot = {31 - 7 * s, 62};
    k.nKnee = {32 + 5 * s + 1, 56 - std::fabs(s)}; k.fKnee = {32 - 4 * s + 1, 56 - (f == 0 ? 0 : 0.5f)};
    if (f == 0 || f == 2) { k.nFoot = {34, 62}; k.fFoot = {29, 62}; k.nKnee = {34, 56}; k.fKnee = {30, 55}; }
    if (f == 2) { k.fFoot = {31, 59}; k.fKnee = {33, 55}; }
    // Arms swing against the legs.
    k.nHand = {33 - 5 * s, 48}; k.nElb = {33 - 3 * s, 43};
    k.fHand = {31 + 6 * s, 47}; k.fElb = {31 + 3 * s, 43};
    return k;
}

void DrawAxe(const Brush& b, P grip, float deg, float len) {
    P end = Polar(grip, len, deg);
    P tail = Polar(grip, -3, deg);
    b.Capsule(tail.x, tail.y, end.x, end.y, 1.2f, kHandle);
    // Blade: a wedge at the end, perpendicular to the handle, edge away from the hand's side.
    P back = Polar(end, -5, deg);
    P e1 = Polar(end, 6.5f, deg - 90), e2 = Polar(back, 7.5f, deg - 90);
    P k1 = Polar(end, -2.5f, deg - 90), k2 = Polar(back, -2.5f, deg - 90);
    b.Poly({k1.x, k1.y, e1.x, e1.y, e2.x, e2.y, k2.x, k2.y}, kSteel);
    // Bright cutting edge.
    b.Line(e1.x, e1.y, e2.x, e2.y, pal::kSteelHi);
}

// Axe swing pose: k = 3 wind-up behind the head, 2 overhead, 1 coming down, 0 the blow.
void PaintHeroSwing(Canvas& c, int ox, int oy, int k, bool left) {
    Brush b{&c, ox, oy, 64, left};
    const float angles[4] = {-18.f, 35.f, 100.f, 150.f};
    float deg = angles[k];
    Body body = HeroStand();
    body.neck = body.neck + P{k == 0 ? 3.f : (k == 3 ? -1.f : 1.f), k == 0 ? 2.f : 0.f};
    body.head = body.head + P{k == 0 ? 4.f : (k == 3 ? -1.5f : 1.f), k == 0 ? 2.f : 0.f};
    body.nFoot = {38, 62}; body.nKnee = {37, 56};
    body.fFoot = {25, 62}; body.fKnee = {27, 56};
    P sh = body.neck + P{1, 2};
    P grip = Polar(sh, 8.5f, deg * 0.8f + (k == 0 ? 0 : 10));
    P elb = Lerp(sh, grip, 0.5f) + P{0, 2};
    body.nElb = elb; body.nHand = grip;
    body.fElb = elb + P{-1, 0}; body.fHand = grip + P{-1, 0};
    // Far arm and legs, axe behind the near arm for the blow, behind the head for the wind-up.
    if (k == 3 || k == 2) DrawAxe(b, grip, deg, 17);
    HeroArm(b, body.neck + P{-1, 2}, body.fElb, body.fHand, false);
    HeroLeg(b, body.hip + P{-1, 2}, body.fKnee, body.fFoot, false);
    HeroLeg(b, body.hip + P{1, 2}, body.nKnee, body.nFoot, true);
    HeroTorso(b, body);
    HeroHead(b, body.head, 0, false, true);
    if (k <= 1) DrawAxe(b, grip, deg, 17);
    HeroArm(b, sh, body.nElb, body.nHand, true);
    if (k == 0) {  // sparks of the blow
        P tip = Polar(grip, 20, deg);
        b.Dot(tip.x + 3, tip.y - 3, kStarHi); b.Dot(tip.x + 4, tip.y + 1, kStar); b.Dot(tip.x + 2, tip.y - 5, kStar);
    }
}

// Walking with the axe dragged behind; its head touches the floor in step 3.
void PaintHeroAxeWalk(Canvas& c, int ox, int oy, int f, bool left) {
    Brush b{&c, ox, oy, 64, left};
    Body k = HeroWalk(f % 4);
    // The near hand holds the handle behind him.
    k.nHand = {24, 49}; k.nElb = {27, 44};
    P head = {9.f, f % 4 == 3 ? 60.f : (f % 4 == 1 ? 56.f : 58.f)};
    HeroArm(b, k.neck + P{-1, 2}, k.fElb, k.fHand, false);
    HeroLeg(b, k.hip + P{-1, 2}, k.fKnee, k.fFoot, false);
    // Axe.
    float dx = head.x - k.nHand.x, dy = head.y - k.nHand.y;
    float deg = std::atan2(-dy, dx) * 180.f / kPi;
    float len = std::sqrt(dx * dx + dy * dy);
    P end = Polar(k.nHand, len, deg);
    b.Capsule(k.nHand.x + 2, k.nHand.y - 1, end.x, end.y, 1.2f, kHandle);
    // Blade pointing down to the floor.
    b.Poly({end.x - 3, end.y - 4, end.x + 3, end.y - 4, end.x + 4, end.y + 3, end.x - 5, end.y + 3}, kSteel);
    b.Line(end.x - 5, end.y + 3, end.x + 4, end.y + 3, pal::kSteelHi);
    if (f % 4 == 3) { b.Dot(end.x - 7, end.y + 2, pal::kSnow); b.Dot(end.x + 6, end.y + 1, pal::kSnow); }
    HeroLeg(b, k.hip + P{1, 2}, k.nKnee, k.nFoot, true);
    HeroTorso(b, k);
    HeroHead(b, k.head, 0, false, true);
    HeroArm(b, k.neck + P{1.5f, 2}, k.nElb, k.nHand, true);
}

// Climbing, seen from behind: arms up on the rungs, alternating.
void PaintHeroClimb(Canvas& c, int ox, int oy, int f) {
    Brush b{&c, ox, oy, 64, false};
    Body k;
    float s = (f == 0 || f == 2 || f == 4) ? 0.f : (f == 1 ? 1.f : -1.f);
    k.hip = {32, 49}; k.neck = {32, 36}; k.head = {32, 27}; k.yaw = -1;
    P lSh = {27, 38}, rSh = {37, 38};
    P lHand = {22, float(20 + 5 * s)}, rHand = {42, float(20 - 5 * s)};
    P lFoot = {27, float(62 - 4 * std::max(0.f, -s))}, rFoot = {37, float(62 - 4 * std::max(0.f, s))};
    if (f == 0) { lHand.y = 24; rHand.y = 24; }
    // Legs.
    b.Capsule(29, 50, 27, (lFoot.y + 50) / 2 + 1, 2.5f, kOlive);
    b.Capsule(27, (lFoot.y + 50) / 2 + 1, lFoot.x, lFoot.y - 1, 2.3f, kOlive);
    b.Ellipse(lFoot.x, lFoot.y - 1, 2.8f, 2.2f, kBoot);
    b.Capsule(35, 50, 37, (rFoot.y + 50) / 2 + 1, 2.5f, kOlive);
    b.Capsule(37, (rFoot.y + 50) / 2 + 1, rFoot.x, rFoot.y - 1, 2.3f, kOlive);
    b.Ellipse(rFoot.x, rFoot.y - 1, 2.8f, 2.2f, kBoot);
    // Back of the tunic.
    b.Cone(32, 37, 5.6f, 32, 49, 7.8f, kTunic, true);
    b.Ellipse(32, 45, 7.2f, 6.0f, kTunic, false);
    for (float x = -6.5f; x <= 6.5f; x += 1) b.Dot(32 + x, 44, pal::kGoldLo);
    for (float x = -7; x <= 7; x += 2) b.Dot(32 + x, 54.5f, pal::kTunicLo);
    // A patch on the back.
    b.Box(33, 39, 3, 3, {pal::kTunicHi, Mix(pal::kTunic, pal::kGold, 0.2f), pal::kTunicLo});
    HeroHead(b, k.head, -1, false, false);
    // Arms reaching up past the ears to the rungs.
    HeroArm(b, lSh, Lerp(lSh, lHand, 0.5f) + P{-2, 0}, lHand, true);
    HeroArm(b, rSh, Lerp(rSh, rHand, 0.5f) + P{2, 0}, rHand, true);
}

// Lying knocked out with the head at the left, stars rising; mirrored for head right.
void PaintHeroKnockedOut(Canvas& c, int ox, int oy, int f, bool headRight) {
    Brush b{&c, ox, oy, 64, headRight};
    // Legs up a little at the right, body along the floor.
    HeroLeg(b, {38, 57}, {46, 55}, {54, 58}, false);
    HeroLeg(b, {38, 59}, {47, 59}, {56, 62}, true);
    b.Cone(24, 58, 5.2f, 37, 58, 7.4f, kTunic, true);
    for (float y = -5; y <= 5; y += 1) b.Dot(31, 58 + y, pal::kGoldLo);
    HeroArm(b, {25, 55}, {24, 50}, {27, 47}, false);  // arm flopped up
    // Head on its side.
    P h = {14, 56};
    b.Cone(h.x + 3, h.y - 4, 2.6f, h.x + 10, h.y - 12, 0.6f, kOlive);  // ear up
    b.Ellipse(h.x, h.y, 7.6f, 7.0f, kOlive, true);
    b.Ellipse(h.x - 5, h.y + 1, 3.2f, 6.6f, kCap, true);
    b.Cone(h.x - 7, h.y + 4, 2.4f, h.x - 12, h.y + 6, 1.0f, kCap);
    b.Disk(h.x - 12, h.y + 6, 1.6f, kGold);
    b.Dot(h.x + 2, h.y - 2, kPupil); b.Dot(h.x + 3, h.y - 1, kPupil); b.Dot(h.x + 1, h.y - 1, kPupil);  // x-eye
    b.Dot(h.x + 3, h.y - 3, kPupil); b.Dot(h.x + 1, h.y - 3, kPupil);
    b.Disk(h.x + 5, h.y + 3, 2.2f, {pal::kOliveHi, {118, 142, 70}, pal::kOliveLo});
    b.Dot(h.x + 1, h.y + 5, kMouth); b.Dot(h.x + 2, h.y + 5, kMouth);
    HeroArm(b, {28, 60}, {34, 62}, {40, 61}, true);
    // Stars rising from the head, climbing a step each frame.
    for (int i = 0; i < 3; ++i) {
        float t = float((f + i * 2) % 5) / 5.f;
        float sx = h.x + 2 + 7 * std::sin((t + i * 0.33f) * 2 * kPi);
        float sy = h.y - 12 - 26 * t;
        Star(b, sx, sy, i == 1);
    }
}

// Reaching up for a handle (0, 1), then hanging from it (2 to 4).
// Hanging from the handle (stages 2 to 4: still, swaying, blinking): pulled up with his
// chin near the bar and his knees tucked to his chest, so every pixel stays above row 31 of
// the cell.  The cell is drawn two rows low and a cart's body starts 33 rows down its own
// cell, on the same floor: a cart passing under him runs clear of him.
void PaintHeroHanging(const Brush& b, int f) {
    const float sway = f == 3 ? 1.f : 0.f;
    // Both arms reach up past his head to the bar; the head, turned three-quarters toward
    // the viewer, is in front of them.
    HeroArm(b, {27.5f, 19}, {22.5f, 12}, {27, 5}, false);
    HeroArm(b, {37.5f, 19}, {43.5f, 12}, {39, 5}, true);
    // Knees drawn up to his chest, the boots tucked under them.
    HeroLeg(b, {30 + sway, 24}, {38 + sway, 22}, {35 + 2 * sway, 28}, false);
    HeroLeg(b, {33 + sway, 25}, {42 + sway, 23}, {40 + 2 * sway, 28}, true);
    // The sack-cloth tunic bunched round him, with its belt.
    b.Ellipse(31.5f, 23.5f, 6.0f, 4.6f, kTunic, true);
    for (float x = -4; x <= 4; x += 1) b.Dot(31.5f + x, 23, pal::kGoldLo);
    b.Dot(33.5f, 24, pal::kGold);
    HeroHead(b, {33, 15}, 0.7f, f == 4, true);
}

void PaintHeroHandle(Canvas& c, int ox, int oy, int f, bool left) {
    Brush b{&c, ox, oy, 64, left};
    Body k = HeroStand();
    if (f == 0) {
        k.nElb = {41, 31}; k.nHand = {41, 21}; k.fElb = {25, 31}; k.fHand = {25, 22};
        k.head = k.head + P{0, -1};
    } else if (f == 1) {
        k.hip.y -= 2; k.neck.y -= 3; k.head.y -= 3;
        k.nElb = {41, 23}; k.nHand = {39, 12}; k.fElb = {25, 23}; k.fHand = {27, 12};
        k.nFoot = {34, 62}; k.fFoot = {30, 62}; k.nKnee = {34, 54}; k.fKnee = {30, 54};
    } else {
        PaintHeroHanging(b, f);
        return;
    }
    DrawHero(b, k);
}

// Falling, seen from the front, arms spread and flailing.
void PaintHeroFall(Canvas& c, int ox, int oy, int f) {
    Brush b{&c, ox, oy, 64, false};
    Body k;
    float w = (f % 2) ? 3.f : -3.f;
    k.yaw = 1;
    k.hip = {32, 44}; k.neck = {32, 31}; k.head = {32, 22};
    k.nElb = {44, 29 + w * 0.5f}; k.nHand = {52, 24 - w};
    k.fElb = {20, 29 - w * 0.5f}; k.fHand = {12, 24 + w};
    k.nKnee = {39, 52 + w * 0.3f}; k.nFoot = {43, 58 - w * 0.5f};
    k.fKnee = {25, 52 - w * 0.3f}; k.fFoot = {21, 58 + w * 0.5f};
    k.grin = false;
    DrawHero(b, k);
    // An O-shaped mouth of fright.
    b.Dot(32, 28, kMouth); b.Dot(31, 27, kMouth); b.Dot(33, 27, kMouth); b.Dot(32, 26, kMouth);
}

// Turning toward the viewer on a lift, step t of 0..4.
void PaintHeroTurn(Canvas& c, int ox, int oy, int t, bool left) {
    Brush b{&c, ox, oy, 64, left};
    Body k = HeroStand();
    float yaw = t / 4.f;
    k.yaw = yaw;
    if (yaw > 0.5f) {
        k.nElb = {38, 43}; k.nHand = {39, 48}; k.fElb = {26, 43}; k.fHand = {25, 48};
        k.nKnee = {35, 56}; k.nFoot = {36, 62}; k.fKnee = {29, 56}; k.fFoot = {28, 62};
        k.head = {32, 27}; k.neck = {32, 36}; k.hip = {32, 49};
    }
    DrawHero(b, k);
}

// Magenta fill of the cells the game keeps free.
void Magenta(Canvas& c, int cell) { c.fill((cell % 5) * 64, (cell / 5) * 64, 64, 64, {255, 0, 255}); }

// ---------------------------------------------------------------- the elf
void ElfHead(const Brush& b, P h, float yaw, bool blink, float hatSwing) {
    bool back = yaw < 0;
    float ay = std::fabs(yaw);
    // Small pointed ears.
    if (back || ay > 0.5f) {
        b.Cone(h.x - 5, h.y, 1.6f, h.x - 8, h.y - 3, 0.5f, kSkin);
        b.Cone(h.x + 5, h.y, 1.6f, h.x + 8, h.y - 3, 0.5f, kSkin);
    } else {
        b.Cone(h.x - 1, h.y, 1.8f, h.x - 5, h.y - 4, 0.5f, kSkin);
    }
    b.Ellipse(h.x, h.y, 6.0f, 6.2f, kSkin, true);
    if (!back) {
        float phi = 90.f * (1 - ay) * kPi / 180.f;
        for (float psi : {-0.6f, 0.6f}) {
            float a = phi + psi;
            if (std::cos(a) < 0.15f) continue;
            float ex = h.x + 4.2f * std::sin(a), ey = h.y - 0.5f;
            if (blink) { b.Dot(ex, ey, kPupil); b.Dot(ex + 1, ey, kPupil); }
            else { b.Dot(ex, ey, kPupil); b.Dot(ex, ey - 1, kPupil); }
        }
        // Rosy cheek and a small nose.
        b.Dot(h.x + 5.5f * std::sin(phi), h.y + 1, pal::kSkinLo);
        b.Dot(h.x + 2.0f * std::sin(phi) - (ay > 0.5f ? 1 : 0), h.y + 2.5f, {214, 110, 110});
        b.Dot(h.x + 3.0f * std::sin(phi) - (ay > 0.5f ? 1 : 0), h.y + 3.5f, kMouth);
        b.Dot(h.x + 2.0f * std::sin(phi) - (ay > 0.5f ? 1 : 0), h.y + 3.5f, kMouth);
    }
    // Tall red hat with white fur brim and a pompom, swinging back.
    P brim = h + P{0, -5.0f};
    P tip = h + P{-7 + hatSwing + (ay > 0.5f ? 7 : 0), -15};
    b.Cone(brim.x, brim.y - 2.5f, 4.6f, tip.x, tip.y, 1.0f, kElfRed, true);
    b.Capsule(brim.x - 5.5f, brim.y, brim.x + 5.5f, brim.y, 1.6f, kWhiteFur);
    b.Disk(tip.x - 1, tip.y, 2.4f, kWhiteFur);
}
void ElfArm(const Brush& b, P sh, P elb, P hand, bool nearSide) {
    const Mat& m = nearSide ? kElf : kElfFar;
    b.Capsule(sh.x, sh.y, elb.x, elb.y, 1.9f, m);
    b.Capsule(elb.x, elb.y, hand.x, hand.y, 1.7f, m);
    b.Disk(hand.x, hand.y, 1.8f, nearSide ? kSkin : kSkinFar);
}
void ElfLeg(const Brush& b, P hip, P knee, P foot, bool nearSide) {
    const Mat& m = nearSide ? kStocking : kStockingFar;
    b.Capsule(hip.x, hip.y, knee.x, knee.y, 1.8f, m);
    b.Capsule(knee.x, knee.y, foot.x, foot.y - 1, 1.7f, m);
    // Red stripes on the stockings.
    for (float t = 0.15f; t < 1.0f; t += 0.3f) {
        P p = t < 0.5f ? Lerp(hip, knee, t * 2) : Lerp(knee, foot + P{0, -1}, (t - 0.5f) * 2);
        b.Dot(p.x - 1, p.y, pal::kElfRed); b.Dot(p.x, p.y, pal::kElfRed); b.Dot(p.x + 1, p.y, pal::kElfRedLo);
    }
    // Curled shoe.
    b.Ellipse(foot.x + 1.5f, foot.y - 1, 3.4f, 1.8f, nearSide ? kElfShoe : Mat{pal::kElfRed, pal::kElfRedLo, {90, 16, 22}});
    b.Dot(foot.x + 5, foot.y - 2, pal::kElfRedLo);
    b.Dot(foot.x + 5, foot.y - 3, pal::kGold);
}
void ElfTorso(const Brush& b, P neck, P hip, bool back) {
    b.Cone(neck.x, neck.y, 4.2f, hip.x, hip.y, 6.2f, kElf, true);
    // Tunic skirt with zig-zag hem.
    for (int i = -6; i <= 6; ++i) {
        float y = hip.y + 2 + ((i & 1) ? 1.f : 2.f);
        for (float yy = hip.y - 1; yy <= y; yy += 1) b.Dot(hip.x + i, yy, i < -2 ? pal::kElfHi : (i > 3 ? pal::kElfLo : pal::kElf));
    }
    P belt = Lerp(neck, hip, 0.7f);
    b.Capsule(belt.x - 5.5f, belt.y, belt.x + 5.5f, belt.y, 1.0f, kBelt);
    if (!back) { b.Dot(belt.x + 1, belt.y, pal::kGold); b.Dot(belt.x + 2, belt.y, pal::kGold); }
    // White fur collar.
    b.Capsule(neck.x - 3.5f, neck.y + 1, neck.x + 3.5f, neck.y + 1, 1.3f, kWhiteFur);
}

Body ElfStand() {
    Body k;
    k.hip = {32, 46};
    k.neck = {32, 34};
    k.head = {33, 27};
    k.nElb = {34, 39}; k.nHand = {35, 45};
    k.fElb = {30, 39}; k.fHand = {29, 45};
    k.nKnee = {33, 54}; k.nFoot = {33, 62};
    k.fKnee = {30, 54}; k.fFoot = {29, 62};
    return k;
}

void DrawElf(const Brush& b, const Body& k, float hatSwing) {
    bool front = std::fabs(k.yaw) > 0.5f;
    P shN = k.neck + P{front ? 4.f : 1.f, 2}, shF = k.neck + P{front ? -4.f : -1.f, 2};
    ElfArm(b, shF, k.fElb, k.fHand, front);
    ElfLeg(b, k.hip + P{front ? -2.5f : -1.f, 2}, k.fKnee, k.fFoot, front);
    ElfLeg(b, k.hip + P{front ? 2.5f : 1.f, 2}, k.nKnee, k.nFoot, true);
    ElfTorso(b, k.neck, k.hip, k.yaw < 0);
    ElfHead(b, k.head, k.yaw, k.blink, hatSwing);
    ElfArm(b, shN, k.nElb, k.nHand, true);
}

void PaintElfWalk(Canvas& c, int ox, int oy, int f, bool left) {
    Brush b{&c, ox, oy, 64, left};
    Body k = ElfStand();
    float s = (f == 1) ? 1.f : (f == 3 ? -1.f : 0.f);  // 1 and 3: full stride
    k.hip.y = (f % 2) ? 47 : 45;
    k.neck = k.neck + P{1.5f, (f % 2) ? 1.f : -1.f};
    k.head = k.head + P{2, (f % 2) ? 1.f : -1.f};
    k.nFoot = {32 + 9 * s, 62}; k.fFoot = {32 - 9 * s, 62};
    k.nKnee = {33 + 5 * s, 54}; k.fKnee = {31 - 4 * s, 54};
    if (s == 0) { k.nFoot = {34, 62}; k.fFoot = {31, 59}; k.nKnee = {34, 53}; k.fKnee = {34, 53}; }
    k.nElb = {33 - 3 * s, 39}; k.nHand = {33 - 6 * s, 44};
    k.fElb = {31 + 3 * s, 39}; k.fHand = {31 + 7 * s, 43};
    DrawElf(b, k, s * 1.5f);
}

void PaintElfClimb(Canvas& c, int ox, int oy, int f) {
    Brush b{&c, ox, oy, 64, false};
    float s = (f % 2) ? (f == 1 ? 1.f : -1.f) : 0.f;
    Body k;
    k.yaw = -1;
    k.hip = {32, 46}; k.neck = {32, 34}; k.head = {32, 27};
    P lFoot = {28, 62 - 4 * std::max(0.f, -s)}, rFoot = {36, 62 - 4 * std::max(0.f, s)};
    ElfLeg(b, {30, 48}, Lerp(P{30, 48}, lFoot, 0.5f) + P{-1, 0}, lFoot, true);
    ElfLeg(b, {34, 48}, Lerp(P{34, 48}, rFoot, 0.5f) + P{1, 0}, rFoot, true);
    ElfTorso(b, k.neck, k.hip, true);
    P lHand = {25, 16 + 5 * s}, rHand = {39, 16 - 5 * s};
    ElfArm(b, {28, 35}, Lerp(P{28, 35}, lHand, 0.5f) + P{-2, 0}, lHand, true);
    ElfArm(b, {36, 35}, Lerp(P{36, 35}, rHand, 0.5f) + P{2, 0}, rHand, true);
    ElfHead(b, k.head, -1, false, s);
}

// Lying on its back; kicking (stars off) or stunned (stars rising).
void PaintElfLying(Canvas& c, int ox, int oy, int f, bool stunned) {
    Brush b{&c, ox, oy, 64, false};
    float kick = stunned ? 0.f : ((f % 2) ? 1.f : -1.f);
    // Legs up in the air, kicking.
    P hip = {36, 57};
    ElfLeg(b, hip, {42, 50 + 2 * kick}, {47, 44 + 4 * kick}, false);
    ElfLeg(b, hip + P{0, 1}, {44, 54 - 2 * kick}, {52, stunned ? 60.f : 50 - 4 * kick}, true);
    b.Cone(22, 58, 4.2f, 36, 57, 6.2f, kElf, true);
    b.Capsule(31, 52, 31, 62, 1.0f, kBelt);
    ElfArm(b, {24, 55}, {22, 48 + 2 * kick}, {25, 43 - 2 * kick}, false);
    // Head on its back, hat lying flat to the left.
    P h = {14, 57};
    b.Cone(h.x - 3, h.y, 5.5f, h.x - 12, h.y + 4, 1.0f, kElfRed, true);
    b.Disk(h.x - 12, h.y + 3, 2.2f, kWhiteFur);
    b.Ellipse(h.x, h.y - 1, 6.0f, 6.0f, kSkin, true);
    b.Capsule(h.x - 4, h.y - 5, h.x - 4, h.y + 4, 1.6f, kWhiteFur);
    if (stunned) {
        b.Dot(h.x + 1, h.y - 3, kPupil); b.Dot(h.x + 3, h.y - 3, kPupil); b.Dot(h.x + 2, h.y - 2, kPupil);
        b.Dot(h.x + 1, h.y - 1, kPupil); b.Dot(h.x + 3, h.y - 1, kPupil);
    } else {
        b.Dot(h.x + 2, h.y - 3, kPupil); b.Dot(h.x + 2, h.y - 2, kPupil);
        b.Dot(h.x + 5, h.y + 1, kMouth); b.Dot(h.x + 4, h.y + 2, kMouth);
    }
    ElfArm(b, {28, 58}, {30, 52 - 2 * kick}, {27 + 2 * kick, 47}, true);
    if (stunned)
        for (int i = 0; i < 3; ++i) {
            float t = float((f + i) % 4) / 4.f + i * 0.07f;
            Star(b, h.x + 3 + 9 * std::cos((t + i / 3.f) * 2 * kPi), h.y - 12 - 22 * t, (f + i) % 2 == 0);
        }
}

void PaintElfFront(Canvas& c, int ox, int oy, int f) {
    Brush b{&c, ox, oy, 64, false};
    Body k = ElfStand();
    k.yaw = 1;
    k.head = {32, 27}; k.neck = {32, 34}; k.hip = {32, 46};
    k.nElb = {38, 39}; k.nHand = {38 + (f == 2 ? 2.f : 0.f), 44 - (f == 2 ? 3.f : 0.f)};
    k.fElb = {26, 39}; k.fHand = {26, 44};
    k.nKnee = {35, 54}; k.nFoot = {36, 62}; k.fKnee = {29, 54}; k.fFoot = {28, 62};
    k.blink = f == 3;
    DrawElf(b, k, f == 1 ? 1.f : 0.f);
}

// A touch of moonlight on the upper-left edge of the figure, so it stands out from the dark
// corridors.
void RimLight(Canvas& c, int x0, int y0) {
    Canvas copy = Crop(c, x0, y0, 64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            RGB p = copy.at(x, y);
            if (p == RGB{}) continue;
            bool left = x == 0 || copy.at(x - 1, y) == RGB{};
            bool up = y == 0 || copy.at(x, y - 1) == RGB{};
            if (left || up) c.at(x0 + x, y0 + y) = Mix(p, pal::kWhite, 0.28f);
        }
}

// The hero's outline: a pale moonlit edge in place of the dark one, so his figure is ringed
// with light on the dark planks and on the stone alike (the elves keep the dark ink).
constexpr RGB kHeroOutline{226, 238, 184};

void FinishCell(Canvas& c, int x, int y, bool floor, RGB outline = pal::kInk) {
    RimLight(c, x, y);
    OutlineCell(c, x, y, 64, 64, outline);
    if (floor) DropToFloor(c, x, y, 64, 64);
}

}  // namespace

Canvas PaintHeroSheet() {
    Canvas c(320, 896);
    auto at = [](int cell, int& x, int& y) { x = (cell % 5) * 64; y = (cell / 5) * 64; };
    for (int cell = 0; cell < 70; ++cell) {
        int x, y;
        at(cell, x, y);
        int row = cell / 5, col = cell % 5;
        bool floor = true;
        switch (row) {
            case 0: case 1: {
                Brush b{&c, x, y, 64, row == 1};
                DrawHero(b, col == 4 ? HeroWalk(2) : HeroWalk(col));
                break;
            }
            case 2: case 3:
                if (cell == 10) {  // the dimming tile: exact, no outline
                    for (int j = 0; j < 64; ++j)
                        for (int i = 0; i < 64; ++i) c.at(x + i, y + j) = ((i + j) % 2 == 0) ? RGB{32, 32, 32} : RGB{};
                    continue;
                }
                if (cell == 15) { Magenta(c, cell); continue; }
                // Swing pose: cell 16 + k (and 11 + k) shows pose k.
                PaintHeroSwing(c, x, y, col - 1, row == 3);
                break;
            case 4: PaintHeroClimb(c, x, y, col); break;
            case 5: case 6:
                if (col == 4) { Magenta(c, cell); continue; }
                PaintHeroAxeWalk(c, x, y, col, row == 6);
                break;
            case 7: PaintHeroKnockedOut(c, x, y, col, false); break;
            case 10: PaintHeroKnockedOut(c, x, y, col, true); break;
            case 8: case 9:
                PaintHeroHandle(c, x, y, col, row == 9);
                floor = col < 2;
                break;
            case 11: PaintHeroFall(c, x, y, col); floor = false; break;
            case 12: case 13: PaintHeroTurn(c, x, y, col, row == 13); break;
        }
        FinishCell(c, x, y, floor, kHeroOutline);
    }
    return c;
}

Canvas PaintElfSheet() {
    Canvas c(256, 384);
    for (int cell = 0; cell < 24; ++cell) {
        int x = (cell % 4) * 64, y = (cell / 4) * 64, row = cell / 4, f = cell % 4;
        switch (row) {
            case 0: PaintElfWalk(c, x, y, f, false); break;
            case 1: PaintElfWalk(c, x, y, f, true); break;
            case 2: PaintElfClimb(c, x, y, f); break;
            case 3: PaintElfLying(c, x, y, f, false); break;
            case 4: PaintElfLying(c, x, y, f, true); break;
            case 5: PaintElfFront(c, x, y, f); break;
        }
        FinishCell(c, x, y, true);
    }
    return c;
}

void DrawHeroBust(const Brush& b, float cx, float cy) {
    // Shoulders and raised arms over the cart's rim, head above.
    b.Cone(cx, cy + 8, 4.8f, cx, cy + 15, 6.8f, kTunic, true);
    HeroArm(b, {cx - 4, cy + 10}, {cx - 9, cy + 12}, {cx - 12, cy + 14}, false);  // holding the rim
    HeroHead(b, {cx + 1, cy}, 0.15f, false, true);
    // One arm up in the air: riding is fun.
    HeroArm(b, {cx + 5, cy + 10}, {cx + 12, cy + 7}, {cx + 15, cy - 1}, true);
}

}  // namespace assetgen::pic
