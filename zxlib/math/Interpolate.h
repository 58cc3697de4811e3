#ifndef NORV_ZXLIB_MATH_INTERPOLATE_H
#define NORV_ZXLIB_MATH_INTERPOLATE_H

// Time-based value transitions (GUI window values are zxVec4). Times are milliseconds,
// speeds units per second. Both templates are plain data written raw into saved games:
// keep the members and their order.

#include "zxlib/math/Math.h"

// Motion laws; the law is the value without EXTRAPOLATION_NOSTOP.
typedef enum {
	EXTRAPOLATION_NONE = 0x01,        // no extrapolation, covered distance = duration * 0.001 * baseSpeed
	EXTRAPOLATION_LINEAR = 0x02,      // linear, covered distance = duration * 0.001 * (baseSpeed + speed)
	EXTRAPOLATION_ACCELLINEAR = 0x04, // linear acceleration up to speed
	EXTRAPOLATION_DECELLINEAR = 0x08, // linear deceleration from speed
	EXTRAPOLATION_ACCELSINE = 0x10,   // sinusoidal acceleration
	EXTRAPOLATION_DECELSINE = 0x20,   // sinusoidal deceleration
	EXTRAPOLATION_NOSTOP = 0x40       // do not stop at startTime + duration
} extrapolation_t;

//
// zxExtrapolate
//

template<class type>
class zxExtrapolate {
public:
	zxExtrapolate();

	void Init(const float startTime, const float duration, const type &startValue, const type &baseSpeed,
			  const type &speed, const extrapolation_t extrapolationType);
	// The value at time; the last evaluation is cached.
	type GetCurrentValue(float time) const;

	float GetStartTime() const { return startTime; }
	float GetDuration() const { return duration; }
	const type &GetStartValue() const { return startValue; }
	const type &GetBaseSpeed() const { return baseSpeed; }
	const type &GetSpeed() const { return speed; }
	extrapolation_t GetExtrapolationType() const { return extrapolationType; }

private:
	extrapolation_t extrapolationType;
	float startTime;
	float duration;
	type startValue;
	type baseSpeed;
	type speed;
	mutable float currentTime;
	mutable type currentValue;
};

template<class type>
inline zxExtrapolate<type>::zxExtrapolate()
	: extrapolationType(EXTRAPOLATION_NONE), startTime(0.0f), duration(0.0f), startValue(), baseSpeed(), speed(),
	  currentTime(-1.0f), currentValue() {}

template<class type>
inline void zxExtrapolate<type>::Init(const float startTime, const float duration, const type &startValue,
									  const type &baseSpeed, const type &speed,
									  const extrapolation_t extrapolationType) {
	this->extrapolationType = extrapolationType;
	this->startTime = startTime;
	this->duration = duration;
	this->startValue = startValue;
	this->baseSpeed = baseSpeed;
	this->speed = speed;
	currentTime = -1.0f;
	currentValue = startValue;
}

template<class type>
inline type zxExtrapolate<type>::GetCurrentValue(float time) const {
	if (time == currentTime) {
		return currentValue;
	}
	currentTime = time;
	if (time < startTime) {
		return startValue;
	}
	if (!(extrapolationType & EXTRAPOLATION_NOSTOP) && (time > startTime + duration)) {
		time = startTime + duration;
	}

	switch (extrapolationType & ~EXTRAPOLATION_NOSTOP) {
	case EXTRAPOLATION_NONE: {
		const float deltaTime = (time - startTime) * 0.001f;
		currentValue = startValue + baseSpeed * deltaTime;
		break;
	}
	case EXTRAPOLATION_LINEAR: {
		const float deltaTime = (time - startTime) * 0.001f;
		currentValue = startValue + (baseSpeed + speed) * deltaTime;
		break;
	}
	case EXTRAPOLATION_ACCELLINEAR: {
		if (duration == 0.0f) {
			currentValue = startValue;
		} else {
			const float deltaTime = (time - startTime) / duration;
			const float s = (0.5f * deltaTime * deltaTime) * (duration * 0.001f);
			currentValue = startValue + baseSpeed * deltaTime + speed * s;
		}
		break;
	}
	case EXTRAPOLATION_DECELLINEAR: {
		if (duration == 0.0f) {
			currentValue = startValue;
		} else {
			const float deltaTime = (time - startTime) / duration;
			const float s = (deltaTime - (0.5f * deltaTime * deltaTime)) * (duration * 0.001f);
			currentValue = startValue + baseSpeed * deltaTime + speed * s;
		}
		break;
	}
	case EXTRAPOLATION_ACCELSINE: {
		if (duration == 0.0f) {
			currentValue = startValue;
		} else {
			const float deltaTime = (time - startTime) / duration;
			const float s = (1.0f - zxMath::Cos(deltaTime * zxMath::HALF_PI)) * duration * 0.001f *
							zxMath::SQRT_1OVER2;
			currentValue = startValue + baseSpeed * deltaTime + speed * s;
		}
		break;
	}
	case EXTRAPOLATION_DECELSINE: {
		if (duration == 0.0f) {
			currentValue = startValue;
		} else {
			const float deltaTime = (time - startTime) / duration;
			const float s = zxMath::Sin(deltaTime * zxMath::HALF_PI) * duration * 0.001f * zxMath::SQRT_1OVER2;
			currentValue = startValue + baseSpeed * deltaTime + speed * s;
		}
		break;
	}
	default:
		break;
	}
	return currentValue;
}

//
// zxInterpolateAccelDecelLinear
//
// Accelerate, cruise and decelerate from startValue to endValue, chained from three
// extrapolations. The phase is remembered only through the type of the embedded
// extrapolation, so asking for an earlier time re-initialises the earlier phase.

template<class type>
class zxInterpolateAccelDecelLinear {
public:
	zxInterpolateAccelDecelLinear();

	void Init(const float startTime, const float accelTime, const float decelTime, const float duration,
			  const type &startValue, const type &endValue);
	// Prepares the extrapolation for the phase that contains time.
	void SetPhase(float time) const;
	type GetCurrentValue(float time) const;
	bool IsDone(float time) const { return time >= startTime + accelTime + linearTime + decelTime; }
	const type &GetEndValue() const { return endValue; }

private:
	float startTime;
	float accelTime;
	float linearTime;
	float decelTime;
	type startValue;
	type endValue;
	mutable zxExtrapolate<type> extrapolate;
};

template<class type>
inline zxInterpolateAccelDecelLinear<type>::zxInterpolateAccelDecelLinear()
	: startTime(0.0f), accelTime(0.0f), linearTime(0.0f), decelTime(0.0f), startValue(), endValue() {}

template<class type>
inline void zxInterpolateAccelDecelLinear<type>::Init(const float startTime, const float accelTime,
													  const float decelTime, const float duration,
													  const type &startValue, const type &endValue) {
	this->startTime = startTime;
	this->accelTime = accelTime;
	this->decelTime = decelTime;
	this->linearTime = duration - accelTime - decelTime;
	this->startValue = startValue;
	this->endValue = endValue;

	if (duration <= 0.0f) {
		return;
	}
	// The acceleration and deceleration share a duration that is too short for both.
	if (this->accelTime + this->decelTime > duration) {
		this->accelTime = this->accelTime * duration / (this->accelTime + this->decelTime);
		this->decelTime = duration - this->accelTime;
	}
	this->linearTime = duration - this->accelTime - this->decelTime;
	// The distance covered is speed * (linear + (accel + decel) / 2) seconds.
	const type speed =
		(endValue - startValue) * (1000.0f / (this->linearTime + (this->accelTime + this->decelTime) * 0.5f));
	const type zero = type();

	if (this->accelTime != 0.0f) {
		extrapolate.Init(startTime, this->accelTime, startValue, zero, speed, EXTRAPOLATION_ACCELLINEAR);
	} else if (this->linearTime != 0.0f) {
		extrapolate.Init(startTime, this->linearTime, startValue, zero, speed, EXTRAPOLATION_LINEAR);
	} else {
		extrapolate.Init(startTime, this->decelTime, startValue, zero, speed, EXTRAPOLATION_DECELLINEAR);
	}
}

template<class type>
inline void zxInterpolateAccelDecelLinear<type>::SetPhase(float time) const {
	const float deltaTime = time - startTime;
	if (deltaTime < accelTime) {
		if (extrapolate.GetExtrapolationType() != EXTRAPOLATION_ACCELLINEAR) {
			extrapolate.Init(startTime, accelTime, startValue, extrapolate.GetBaseSpeed(), extrapolate.GetSpeed(),
							 EXTRAPOLATION_ACCELLINEAR);
		}
	} else if (deltaTime < accelTime + linearTime) {
		if (extrapolate.GetExtrapolationType() != EXTRAPOLATION_LINEAR) {
			extrapolate.Init(startTime + accelTime, linearTime,
							 startValue + extrapolate.GetSpeed() * (accelTime * 0.001f * 0.5f),
							 extrapolate.GetBaseSpeed(), extrapolate.GetSpeed(), EXTRAPOLATION_LINEAR);
		}
	} else {
		if (extrapolate.GetExtrapolationType() != EXTRAPOLATION_DECELLINEAR) {
			extrapolate.Init(startTime + accelTime + linearTime, decelTime,
							 endValue - (extrapolate.GetSpeed() * (decelTime * 0.001f * 0.5f)),
							 extrapolate.GetBaseSpeed(), extrapolate.GetSpeed(), EXTRAPOLATION_DECELLINEAR);
		}
	}
}

template<class type>
inline type zxInterpolateAccelDecelLinear<type>::GetCurrentValue(float time) const {
	SetPhase(time);
	return extrapolate.GetCurrentValue(time);
}

#endif
