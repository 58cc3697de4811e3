// How far the client predicts: each snapshot moves the prediction by one toward what the
// server reports, and the predict time toward the snapshot's time plus the prediction.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "framework/CVarSystem.h"
#include "tests/framework/support/NetClientTestSupport.h"

namespace {

class NetPrediction : public zxNetClientInGameTest {
protected:
	// Sends a snapshot through the client's own message handling instead of calling the prediction
	// code directly. The sequence number rises with each call, so each snapshot is newer than the
	// last, and the frame is derived from the time by integer division.
	void Take(int gameTime, int ahead) {
		netSnapshotHeader_t h;
		h.sequence = ++sequence;
		h.gameFrame = gameTime / CLIENT_GAME_FRAME_MSEC;
		h.gameTime = gameTime;
		h.aheadOfServer = ahead;
		const std::vector<byte> bytes = Snapshot(h);
		zxBitMsg m;
		m.Init(bytes.data(), static_cast<int>(bytes.size()));
		m.SetSize(static_cast<int>(bytes.size()));
		client.ProcessUnreliableServerMessage(m);
	}
	int sequence = 0;
};

// The steps depend on their order, since each starts from the prediction the one before left. A
// report of 10 is below the floor of 16 and raises the prediction by one; 30 is not below it and
// lowers it by one.
TEST_F(NetPrediction, ThePredictionFollowsTheServersReportWithinItsBounds) {
	cvarSystem->SetCVarInteger("net_clientPrediction", 16);
	cvarSystem->SetCVarInteger("net_clientMaxPrediction", 20);
	client.gameTime = 10000;
	const struct {
		int ahead;
		int prediction;
	} steps[] = {
		{ 10, 17 },
		{ 10, 18 },
		{ 10, 19 },
		{ 10, 20 },
		// The ceiling holds.
		{ 10, 20 },
		{ 30, 19 },
		{ 30, 18 },
		{ 30, 17 },
		{ 30, 16 },
		// So does the floor.
		{ 30, 16 },
	};
	for (const auto &step : steps) {
		// The snapshot carries the client's own time, so the client is neither behind nor too far
		// ahead and no restart disturbs the steps.
		Take(client.gameTime, step.ahead);
		EXPECT_EQ(client.GetPrediction(), step.prediction);
	}
}

TEST_F(NetPrediction, AClientFarAheadOrBehindStartsAgainFromTheSnapshot) {
	const struct {
		int clientTime;
		int residual;
		bool reset;
	} rows[] = {
		// 1500 ms ahead of the snapshot, beyond the ceiling of 1000.
		{ 11500, 3000, true },
		// Behind the snapshot.
		{ 9000, 5, true },
		// Within the ceiling: kept.
		{ 10800, 5, false },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.clientTime);
		client.gameTime = row.clientTime;
		client.gameFrame = row.clientTime / CLIENT_GAME_FRAME_MSEC;
		client.gameTimeResidual = row.residual;
		client.clientPredictTime = -4000;
		Take(10000, 16);
		if (row.reset) {
			EXPECT_EQ(client.gameTime, 10000);
			EXPECT_EQ(client.gameFrame, 10000 / CLIENT_GAME_FRAME_MSEC);
			// This bound matters for the first row, whose residual starts at 3000; the 5 of the
			// second row is within it already.
			EXPECT_LE(client.gameTimeResidual, 1000);
		} else {
			EXPECT_EQ(client.gameTime, row.clientTime);
		}
	}
}

// In the second row a plain int difference would be 10000 + 2147483648, which is past the largest
// int. The last two rows are only 500 ms ahead of their snapshots and must be kept, although they
// lie at the ends of the range.
TEST_F(NetPrediction, SnapshotTimesAtTheEndsOfTheRangeAreComparedWithoutOverflow) {
	const int most = std::numeric_limits<int>::max();
	const int least = std::numeric_limits<int>::min();
	const struct {
		int clientTime;
		int snapshotTime;
		bool reset;
	} rows[] = {
		{ 10000, most, true },
		{ 10000, least, true },
		{ most, most - 500, false },
		{ least + 500, least, false },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.snapshotTime);
		client.gameTime = row.clientTime;
		client.clientPredictTime = 0;
		Take(row.snapshotTime, 16);
		EXPECT_EQ(client.gameTime, row.reset ? row.snapshotTime : row.clientTime);
		EXPECT_GE(client.clientPredictTime, -1000);
		EXPECT_LE(client.clientPredictTime, 1000);
	}
}

// The delta is the client's time less the snapshot time plus prediction. The change goes against
// its sign and is 1 plus a quarter of its size, rounded down: 40 gives -(1 + 10) = -11, and -7
// gives 1 + 1 = 2. A delta of 0 counts as ahead and gives -1.
TEST_F(NetPrediction, ThePredictTimeMovesByOneAndAQuarterOfTheDifference) {
	const struct {
		int delta;
		int change;
	} rows[] = { { -7, 2 }, { 7, -2 }, { 3, -1 }, { 0, -1 }, { -1, 1 }, { 40, -11 } };
	for (const auto &row : rows) {
		SCOPED_TRACE(row.delta);
		cvarSystem->SetCVarInteger("net_clientPrediction", 16);
		// Set again for each row, because Take lowers it.
		client.clientPrediction = 20;
		// ahead 16 is not below the floor: the prediction falls by one to 19 first.
		client.gameTime = 10000 + 19 + row.delta;
		client.clientPredictTime = 0;
		Take(10000, 16);
		EXPECT_EQ(client.clientPredictTime, row.change);
	}
}

TEST_F(NetPrediction, StatisticsAnswerTheFallbackBeforeTheConnection) {
	client.clientState = CS_CHALLENGING;
	EXPECT_EQ(client.GetPrediction(), -1);
	EXPECT_EQ(client.GetTimeSinceLastPacket(), -1);
	EXPECT_EQ(client.GetOutgoingRate(), -1);
	EXPECT_EQ(client.GetIncomingRate(), -1);
	EXPECT_EQ(client.GetIncomingPacketLoss(), 0.0f);
	client.clientState = CS_CONNECTED;
	client.lastPacketTime = client.clientTime - 250;
	EXPECT_EQ(client.GetTimeSinceLastPacket(), 250);
	EXPECT_EQ(client.GetPrediction(), client.clientPrediction);
}

} // namespace
