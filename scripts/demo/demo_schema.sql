-- The demo's sample data: a small shop in ferrox_demo_src (a few hundred rows of varied
-- column types, generated the same way every time) and the empty tables of ferrox_demo_dst
-- that the demo copies into. Runs on MariaDB (it uses the sequence engine's seq_1_to_N).
DROP DATABASE IF EXISTS ferrox_demo_src;
DROP DATABASE IF EXISTS ferrox_demo_dst;
CREATE DATABASE ferrox_demo_src CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
CREATE DATABASE ferrox_demo_dst CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
USE ferrox_demo_src;

CREATE TABLE customers (
  id INT UNSIGNED NOT NULL PRIMARY KEY,
  name VARCHAR(80) NOT NULL,
  email VARCHAR(120),
  country CHAR(2) NOT NULL,
  born DATE,
  vip BIT(1) NOT NULL DEFAULT b'0',
  signed_up TIMESTAMP(3) NOT NULL DEFAULT CURRENT_TIMESTAMP(3)
) ENGINE=InnoDB;

INSERT INTO customers
SELECT seq,
       CONCAT(ELT(1 + seq % 6, 'Anna', 'Björn', 'Chloé', 'Dmitri', 'Eun-ji', 'Fatima'), ' ',
              ELT(1 + seq % 5, 'Müller', 'O''Brien', 'Nakamura', 'García', 'Smith'), ' #', seq),
       IF(seq % 9 = 0, NULL, CONCAT('customer', seq, '@example.org')),
       ELT(1 + seq % 4, 'DE', 'FR', 'JP', 'US'),
       IF(seq % 11 = 0, NULL, DATE '1950-01-01' + INTERVAL (seq * 97) % 20000 DAY),
       seq % 7 = 0,
       TIMESTAMP '2023-01-01 00:00:00' + INTERVAL seq * 3607 SECOND + INTERVAL seq * 1000 MICROSECOND
FROM seq_1_to_120;

CREATE TABLE products (
  id SMALLINT NOT NULL PRIMARY KEY,
  sku CHAR(8) NOT NULL UNIQUE,
  title VARCHAR(100) NOT NULL,
  price DECIMAL(10,2) NOT NULL,
  weight_kg DOUBLE,
  stock INT NOT NULL,
  tags SET('new', 'sale', 'fragile', 'bulky'),
  picture VARBINARY(16)
) ENGINE=InnoDB;

INSERT INTO products
SELECT seq,
       CONCAT('SKU', LPAD(seq, 5, '0')),
       CONCAT(ELT(1 + seq % 5, 'Teapot', 'Lamp', 'Chair', 'Notebook', 'Kettle'), ' "',
              ELT(1 + seq % 3, 'Classic', 'Deluxe', 'Mini'), '" ✓'),
       ROUND(3.5 + (seq * 7.31) % 500, 2),
       IF(seq % 10 = 0, NULL, (seq * 0.137) % 25),
       CAST((seq * 13) % 400 AS SIGNED) - 20,
       ELT(1 + seq % 4, 'new', 'sale,fragile', '', 'bulky,new'),
       UNHEX(MD5(seq))
FROM seq_1_to_60;

CREATE TABLE orders (
  id BIGINT NOT NULL PRIMARY KEY,
  customer_id INT UNSIGNED NOT NULL,
  product_id SMALLINT NOT NULL,
  quantity TINYINT UNSIGNED NOT NULL,
  ordered_at DATETIME(6) NOT NULL,
  ship_by DATE,
  status ENUM('open', 'paid', 'shipped', 'cancelled') NOT NULL,
  total DECIMAL(12,2) NOT NULL,
  discount FLOAT,
  note TEXT,
  KEY (customer_id),
  KEY (ordered_at)
) ENGINE=InnoDB;

INSERT INTO orders
SELECT seq,
       1 + (seq * 31) % 120,
       1 + (seq * 17) % 60,
       1 + seq % 9,
       TIMESTAMP '2024-01-01 08:00:00' + INTERVAL seq * 4111 SECOND + INTERVAL seq * 7 MICROSECOND,
       IF(seq % 8 = 0, NULL, DATE '2024-01-03' + INTERVAL seq / 10 DAY),
       ELT(1 + seq % 4, 'open', 'paid', 'shipped', 'cancelled'),
       ROUND((1 + seq % 9) * (3.5 + ((1 + (seq * 17) % 60) * 7.31) % 500), 2),
       IF(seq % 5 = 0, 0.125 * (seq % 4), NULL),
       IF(seq % 6 = 0, CONCAT('Leave at the door; ring twice.', CHAR(10), 'Danke! 😀 #', seq), NULL)
FROM seq_1_to_400;

CREATE TABLE ferrox_demo_dst.customers LIKE customers;
CREATE TABLE ferrox_demo_dst.products LIKE products;
CREATE TABLE ferrox_demo_dst.orders LIKE orders;
