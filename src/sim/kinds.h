// The kind registry: 60 rows, each a four-character kind code and the four handlers that create,
// step, hit and destroy a unit of that kind. A unit's kind code picks its row once, when the unit
// is created; the table order is fixed (the unit loader searches it from the top).
//
// The handlers of each unit family are declared here; each family's module defines them.
#pragma once

#include <cstdint>

#include "sim/unit_table.h"

constexpr int32_t kObjectKindCount = 60;
extern const ObjectKind gObjectKinds[kObjectKindCount];

// Aircraft (creation, think, damage).
void* CreateSv41Aircraft(UnitRecord* unit, Model** object);
void* CreateF16cAircraft(UnitRecord* unit, Model** object);
void* CreateF14dAircraft(UnitRecord* unit, Model** object);
void* CreateSu27Aircraft(UnitRecord* unit, Model** object);
void* CreateA10aAircraft(UnitRecord* unit, Model** object);
void* CreateF111Aircraft(UnitRecord* unit, Model** object);
void* CreateMg27Aircraft(UnitRecord* unit, Model** object);
void* CreateMg23Aircraft(UnitRecord* unit, Model** object);
void* CreateMg33Aircraft(UnitRecord* unit, Model** object);
void* CreateMg21Aircraft(UnitRecord* unit, Model** object);
void* CreateF117Aircraft(UnitRecord* unit, Model** object);
void* CreateDrneAircraft(UnitRecord* unit, Model** object);
void* CreateAwacAircraft(UnitRecord* unit, Model** object);
void* CreateC5baAircraft(UnitRecord* unit, Model** object);
void* CreateB52gAircraft(UnitRecord* unit, Model** object);
void* CreateTu20Aircraft(UnitRecord* unit, Model** object);
void* CreateDc10Aircraft(UnitRecord* unit, Model** object);
void* CreateB727Aircraft(UnitRecord* unit, Model** object);
void* CreateE2caAircraft(UnitRecord* unit, Model** object);
void* CreateB2aaAircraft(UnitRecord* unit, Model** object);
// The shared creation of every aircraft type: the state, or null for a type without a
// performance row.
void* CreateAircraft(UnitRecord* unit, const char* typeName, Model** object);
void AircraftThink(UnitRecord* unit);
int32_t AircraftHit(UnitRecord* unit, int32_t sourceClass, int32_t blast);
void DestroyAircraft(UnitRecord* unit);

// The network player kind.
void* CreateNetworkPlayer(UnitRecord* unit, Model** object);
void NetworkPlayerThink(UnitRecord* unit);
int32_t NetworkPlayerHit(UnitRecord* unit, int32_t sourceClass, int32_t blast);
void DestroyNetworkPlayer(UnitRecord* unit);

// Rotorcraft.
void* CreateUh60(UnitRecord* unit, Model** object);
void* CreateMi24(UnitRecord* unit, Model** object);
void* CreateCh47(UnitRecord* unit, Model** object);
void* CreateAv8b(UnitRecord* unit, Model** object);
void RotorcraftThink(UnitRecord* unit);
int32_t RotorcraftHit(UnitRecord* unit, int32_t sourceClass, int32_t blast);
void DestroyRotorcraftState(UnitRecord* unit);

// Ships.
void* CreateTankerShip(UnitRecord* unit, Model** object);
void* CreateCarrier(UnitRecord* unit, Model** object);
void* CreateFrigate(UnitRecord* unit, Model** object);
void* CreateDestroyer(UnitRecord* unit, Model** object);
void ShipThink(UnitRecord* unit);
int32_t ShipHit(UnitRecord* unit, int32_t sourceClass, int32_t blast);

// Ground vehicles and gun vehicles.
void* CreateHospVehicle(UnitRecord* unit, Model** object);
void* CreateAsltVehicle(UnitRecord* unit, Model** object);
void* CreateBshpVehicle(UnitRecord* unit, Model** object);
void* CreateHovercraft(UnitRecord* unit, Model** object);
void* CreateBoat(UnitRecord* unit, Model** object);
void* CreateTranVehicle(UnitRecord* unit, Model** object);
void* CreateDiabVehicle(UnitRecord* unit, Model** object);
void* CreateJeepVehicle(UnitRecord* unit, Model** object);
void* CreateHumvVehicle(UnitRecord* unit, Model** object);
void* CreateMtlbVehicle(UnitRecord* unit, Model** object);
void* CreateBt60Vehicle(UnitRecord* unit, Model** object);
void* CreateT72aVehicle(UnitRecord* unit, Model** object);
void* CreateM1a1Vehicle(UnitRecord* unit, Model** object);
void* CreateAaaSite(UnitRecord* unit, Model** object);
void* CreateZsu23(UnitRecord* unit, Model** object);
void VehicleThink(UnitRecord* unit);
void GunVehicleThink(UnitRecord* unit);
int32_t GroundObjectHit(UnitRecord* unit, int32_t sourceClass, int32_t blast);
void DestroyGroundObjectState(UnitRecord* unit);

// SAM and missile sites.
void* CreateSamSite(UnitRecord* unit, Model** object);
void SamSiteThink(UnitRecord* unit);
int32_t SamSiteHit(UnitRecord* unit, int32_t sourceClass, int32_t blast);
void* CreateGralSite(UnitRecord* unit, Model** object);
void GralSiteThink(UnitRecord* unit);
void* CreateSs1cSite(UnitRecord* unit, Model** object);
void Ss1cSiteThink(UnitRecord* unit);

// Airbase structures.
void* CreateTower(UnitRecord* unit, Model** object);
void* CreateBuilding(UnitRecord* unit, Model** object);
void* CreateFlowStation(UnitRecord* unit, Model** object);
void StructureThink(UnitRecord* unit);
int32_t StructureHit(UnitRecord* unit, int32_t sourceClass, int32_t blast);

// Birds and lights.
void* CreateBird(UnitRecord* unit, Model** object);
void BirdThink(UnitRecord* unit);
void* CreateLiteObject(UnitRecord* unit, Model** object);
void* CreateLitdObject(UnitRecord* unit, Model** object);
void* CreateSequencedLight(UnitRecord* unit, Model** object);
void* CreateStrobeLight(UnitRecord* unit, Model** object);
void DestroyLightObject(UnitRecord* unit);

// The hit of a kind that is never destroyed and the destroy of a kind that keeps nothing.
int32_t AlwaysFalse(UnitRecord* unit, int32_t sourceClass, int32_t blast);
void FlushPort(UnitRecord* unit);

// A kind state that holds nothing yet: a small zeroed block, freed by FreeEmptyKindState (which
// clears the unit's state word). A kind whose record is not built yet (the network player)
// creates these so that its units exist and can be stepped. With runStart the unit's start opcodes are run first (the
// side bits are set and the position moves past them; their other effects belong to the family);
// ships other than the tanker never run them.
void* NewEmptyKindState(UnitRecord* unit, bool runStart = true);
void FreeEmptyKindState(UnitRecord* unit);
// Runs a unit's start opcodes for a family that applies none of their effects of its own yet.
void RunStartOpcodesWithoutEffects(UnitRecord* unit);
