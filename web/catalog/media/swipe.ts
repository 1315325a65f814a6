// Swipes on the album's main picture, and which clicks they swallow.

export const clickSuppressMs = 700;
const tapTravel = 10;
const tapMs = 450;
const swipeTravel = 45;
const swipeSlope = 1.4;

export interface SwipeStart {
  pointerId: number;
  x: number;
  y: number;
  time: number;
}

export interface SwipeEnd {
  x: number;
  y: number;
  time: number;
  cancelled: boolean;
}

export interface SwipeOutcome {
  // -1 to the previous item, +1 to the next, 0 to stay.
  step: -1 | 0 | 1;
  // The click that follows is no tap and must not enlarge the picture.
  suppressClick: boolean;
}

export function swipeOutcome(start: SwipeStart, end: SwipeEnd): SwipeOutcome {
  const dx = end.x - start.x;
  const dy = end.y - start.y;
  const suppressClick =
    end.cancelled || Math.hypot(dx, dy) > tapTravel || end.time - start.time > tapMs;
  const swiped =
    !end.cancelled && Math.abs(dx) > swipeTravel && Math.abs(dx) > swipeSlope * Math.abs(dy);
  return { step: swiped ? (dx < 0 ? 1 : -1) : 0, suppressClick };
}
