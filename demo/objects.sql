-- Demo objects, devices and a few stored states for the demo program folder.
-- Object names and device lists are stored as hex text of their Windows-1251 bytes:
-- 'Северный район', 'КНС-1 Лесная', 'КНС-2 Речная', 'Освещение ул. Мира', 'Склад реагентов'.
BEGIN;
INSERT INTO Objects (ID, Name, ParentID, PNLXFile, DeviceList) VALUES (1, 'D1E5E2E5F0EDFBE920F0E0E9EEED', 0, '', '');
INSERT INTO Objects (ID, Name, ParentID, PNLXFile, DeviceList) VALUES (2, 'CACDD12D3120CBE5F1EDE0FF', 1, 'Objects/КНС-1 Лесная.pnlx', '3031303030304131303030310D0A');
INSERT INTO Objects (ID, Name, ParentID, PNLXFile, DeviceList) VALUES (3, 'CACDD12D3220D0E5F7EDE0FF', 1, 'Objects/КНС-2 Речная.pnlx', '3031303030304131303030320D0A');
INSERT INTO Objects (ID, Name, ParentID, PNLXFile, DeviceList) VALUES (4, 'CEF1E2E5F9E5EDE8E520F3EB2E20CCE8F0E0', 0, 'Objects/Освещение ул. Мира.pnlx', '3031303030304232303030310D0A');
INSERT INTO Objects (ID, Name, ParentID, PNLXFile, DeviceList) VALUES (5, 'D1EAEBE0E420F0E5E0E3E5EDF2EEE2', 0, 'Objects/Склад реагентов.pnlx', '3031303030304333303030310D0A');
INSERT INTO Devices (ID, GSMPhone, ZigBeeDH, ZigBeeDL, RS485Adr, DeviceState, SvCheckDateTime, SvCheckInterval, NewDataType) VALUES ('010000A10001', '+79001234501', '', '', '', 2, '', 0, 1);
INSERT INTO Devices (ID, GSMPhone, ZigBeeDH, ZigBeeDL, RS485Adr, DeviceState, SvCheckDateTime, SvCheckInterval, NewDataType) VALUES ('010000A10002', '+79001234502', '', '', '', 1, '', 0, 2);
INSERT INTO Devices (ID, GSMPhone, ZigBeeDH, ZigBeeDL, RS485Adr, DeviceState, SvCheckDateTime, SvCheckInterval, NewDataType) VALUES ('010000B20001', '+79001234503', '', '', '', 2, '', 0, 0);
INSERT INTO Devices (ID, GSMPhone, ZigBeeDH, ZigBeeDL, RS485Adr, DeviceState, SvCheckDateTime, SvCheckInterval, NewDataType) VALUES ('010000C30001', '+79001234504', '', '', '', 0, '', 0, 0);
INSERT INTO States (ID, DeviceID, StateDateTime, State, DeviceState) VALUES (1, '010000A10001', '2026-12-12 06:00:00', '010138002900BA005A00000001010000A1000100', 2);
INSERT INTO States (ID, DeviceID, StateDateTime, State, DeviceState) VALUES (2, '010000A10001', '2026-12-12 07:00:00', '05012A002B00BF005A00000001010000A1000100', 2);
INSERT INTO States (ID, DeviceID, StateDateTime, State, DeviceState) VALUES (3, '010000A10001', '2026-12-12 08:00:00', '05011F002C00CB005A00000001010000A1000100', 2);
INSERT INTO States (ID, DeviceID, StateDateTime, State, DeviceState) VALUES (4, '010000A10002', '2026-12-12 07:30:00', '0201C700000000007800000002010000A1000200', 1);
INSERT INTO States (ID, DeviceID, StateDateTime, State, DeviceState) VALUES (5, '010000B20001', '2026-12-12 08:10:00', '07043800000000000000000001010000B2000100', 2);
COMMIT;
