#ifndef NORV_FRAMEWORK_DECLTABLE_H
#define NORV_FRAMEWORK_DECLTABLE_H

// Lookup tables: numbers sampled as a function of a fraction, interpolated or snapped,
// wrapping or clamped at the ends.

#include "framework/DeclManager.h"
#include "zxlib/containers/List.h"

class zxDeclTable : public zxDecl {
public:
	size_t Size() const override;
	const char *DefaultDefinition() const override { return "{ { 0 } }"; }
	bool Parse(const char *text, const int textLength) override;
	void FreeData() override;

	virtual float TableLookup(float index) const;
	// The given values and the copy of the first one after them.
	virtual int NumElements() const { return values.Num(); }
	virtual float Integrate(float f) const { return f; }
	virtual float IntegratePreviousAreas(int index, float f) const { return 0.0f; }
	virtual float IntegrateArea(int start, int end, float f) const { return 0.0f; }

	bool IsClamped() const { return clamp; }
	bool IsSnapped() const { return snap; }

private:
	bool clamp = false;
	bool snap = false;
	zxList<float> values;
};

#endif
