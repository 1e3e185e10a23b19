// Particle bursts: up to 25 fragments thrown up from a 5 by 5 grid, tinted by the
// burst's colour type, each vanishing after a random lifetime.
#include "level/level.h"

// Each of the 25 grid points, 6 pixels apart, is kept with a 76 in 100 chance; its segment picks a
// cell of the snow puff picture, e.g. column 1, row 2 gives int(1.5 + 21) = 22.
void AddParticles(int x, int y, int typ) {
    static const float steps[5] = {0.0f, 1.5f, 3.0f, 4.5f, 6.0f};
    for (int ci = 0; ci < 5; ++ci) {
        const float i = steps[ci];
        for (int rj = 0; rj < 5; ++rj) {
            const float j = steps[rj];
            if (Rand(1, 100) <= 24) continue;
            particles p;
            p.x = float(x) + 4.0f * i;
            p.y = float(y) + 4.0f * j;
            p.yadd = -4.0f;
            p.pause = 30;
            p.typ = typ;
            // The left three columns drift left, the right two right, by 0 or 1 pixel.
            p.xadd = (ci < 3) ? -float(Rand(0, 1)) : float(Rand(0, 1));
            p.segment = int(i + 7.0f * j);
            particles_list.push_back(p);
        }
    }
}

void ShowParticles() {
    ForEachIn(particles_list, [](particles& p) {
        // Gravity of 0.25 a frame turns the -4 start speed into a fall after 16 frames.
        p.yadd += 0.25f;
        p.y = p.y + p.yadd + float(Rand(0, 1));
        p.x = p.x + p.xadd * float(Rand(0, 1));
        switch (p.typ) {
            case kBurstChips: {
                const int r = Rand(120, 140), g = Rand(60, 100), b = Rand(20, 60);
                SetColor(r, g, b);
                break;
            }
            case kBurstRed: {
                const int r = Rand(192, 255), g = Rand(0, 32), b = Rand(0, 32);
                SetColor(r, g, b);
                break;
            }
            case kBurstYellow: {
                const int r = Rand(192, 255), g = Rand(192, 255);
                SetColor(r, g, 0);
                break;
            }
            default: break;
        }
        DrawImage(SnowPoofGFX, LevelToScreenX(p.x), p.y, p.segment);
        // Only tinted bursts need the colour put back; snow draws in white.
        if (p.typ >= kBurstChips && p.typ <= kBurstYellow) SetColor(255, 255, 255);
        p.pause -= 1;
        bool expired = false;
        // A particle lives at least 31 frames, then goes with a 1 in 10 chance each frame, or at
        // once below the level's last row.
        if (p.pause < 0 && Rand(1, 10) == 1) expired = true;
        if (p.y > float(kLevelHeight - 1)) expired = true;
        if (expired) ListRemove(particles_list, p);
    });
    SetColor(255, 255, 255);
}
